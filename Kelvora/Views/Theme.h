#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QPalette;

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

// `base` at a size in pixels (the sizes of the layouts are pixels) and a weight.
QFont sized(const QFont& base, int pixels, QFont::Weight weight = QFont::Normal);
// `base` in `weight`, every character of it (Chinese, Latin, digits) drawn in that one weight.
QFont withOneWeight(const QFont& base, QFont::Weight weight);

// "rgba(r, g, b, a)" for style sheets, with the given opacity.
QString cssColor(const QColor& color, double opacity = 1.0);

}  // namespace brantle
