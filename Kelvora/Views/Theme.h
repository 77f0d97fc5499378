#pragma once

#include <QColor>
#include <QFont>
#include <QString>

#include <QPalette>

namespace brantle {

enum class Appearance { light, dark };

// The named colours of the windows, for one appearance.
struct ThemeColors {
    QColor journalPaper;    // background of the content column, setup and settings
    QColor journalSurface;  // raised panels on the paper
    QColor journalTint;     // controls, selection, day headers, timeline markers
    QColor journalAccent;   // weekday label, run-origin labels, banner backgrounds
    QColor sidebarColor;    // the records browser's sidebar
};

const ThemeColors& themeColors(Appearance appearance);

// The sidebar's secondary texts; the sidebar is always dark, so one value serves both.
const QColor& sidebarText();

// Dark when the palette's window is darker than its text; anything else counts as light.
Appearance appearanceOf(const QPalette& palette);

// The windows' palette when the desktop is dark and the platform gives a light one: `light`
// with dark colours in every role the Fusion style draws with (frames of check boxes and date
// fields included), the selection in the theme's tint.
QPalette darkDesktopPalette(const QPalette& light);

// The point size of text the layouts give in pixels at 96 dpi. Points follow the desktop's
// text scaling (its font DPI: GNOME's "large text", KDE's and XFCE's DPI setting); pixels would
// stay the same size whatever the user asked for.
qreal textPoints(int pixels);
// The same for a style sheet: "9.75pt".
QString cssTextSize(int pixels);
// `base` at a text size the layouts give in pixels at 96 dpi, and a weight.
QFont sized(const QFont& base, int pixels, QFont::Weight weight = QFont::Normal);
// `base` in `weight`, every character of it (Chinese, Latin, digits) drawn in that one weight.
QFont withOneWeight(const QFont& base, QFont::Weight weight);

// Text and icons drawn on the tint (prominent buttons): dark on the light tint of the dark
// appearance, white on the deep one of the light appearance.
QColor onTint(const ThemeColors& colors);

// "rgba(r, g, b, a)" for style sheets, with the given opacity.
QString cssColor(const QColor& color, double opacity = 1.0);

}  // namespace brantle
