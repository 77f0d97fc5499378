/*
 * Gives a window the light or dark look of the application palette and keeps it in step.
 * changeEvent compares the palette's appearance with the one last applied and calls applyTheme
 * when they differ; applyTheme records the new one, restyles the window through applyJournalStyle
 * and then emits themeChanged, so listeners find the style sheet already in place. fitToScreen is
 * separate and handles only size.
 */
#include "Kelvora/Views/RecordsWindow.h"

#include <QCloseEvent>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>

#include "Kelvora/Views/ViewContext.h"

namespace brantle {

ThemedWindow::ThemedWindow(QWidget* parent) : QWidget(parent) {}

// The application's palette tells the appearance: the window's own is coloured by its style
// sheet (the paper of the appearance it shows), which would hide a change.
void ThemedWindow::applyTheme() {
    appearance_ = appearanceOf(QGuiApplication::palette());
    // Both fields are set before the style sheet goes on, because styling can send a palette
    // change back into changeEvent, which must find the appearance already applied or it would
    // call this again.
    applied_ = true;
    const ThemeColors& colors = themeColors(appearance_);
    applyJournalStyle(*this, colors, appearance_);
    Q_EMIT themeChanged(colors);
}

void ThemedWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() != QEvent::PaletteChange && event->type() != QEvent::ApplicationPaletteChange) return;
    // Style sheets set below change palettes too: act only on a real change of appearance.
    if (applied_ && appearanceOf(QGuiApplication::palette()) == appearance_) return;
    applyTheme();
}

void ThemedWindow::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    // An ignored close leaves the window open, so listeners hear nothing.
    if (event->isAccepted()) Q_EMIT closed();
}

void fitToScreen(QWidget& window) {
    constexpr int kTitleBar = 48;
    const QScreen* screen = window.screen();
    if (!screen) return;
    const QSize room = screen->availableGeometry().size() - QSize(0, kTitleBar);
    // The minimum is applied last and so wins: with 680 pixels of room, a window 800 high becomes
    // 680, but stays at 700 if that is its minimum.
    const QSize fitting = window.size().boundedTo(room).expandedTo(window.minimumSize());
    if (fitting != window.size()) window.resize(fitting);
}

void applyJournalStyle(QWidget& root, const ThemeColors& colors, Appearance appearance) {
    const QColor text = appearance == Appearance::dark ? QColor(236, 240, 238) : QColor(28, 33, 32);
    const QColor secondary = appearance == Appearance::dark ? QColor(160, 172, 168) : QColor(110, 116, 114);
    // The # selectors match object names, so a widget takes these colours only by carrying the
    // name.
    root.setStyleSheet(QStringLiteral(
                           "#paper { background: %1; }"
                           "#secondaryText { color: %2; }"
                           "QPushButton#prominent { background: %3; color: %6; border: none; border-radius: 7px;"
                           "  padding: 6px 16px; font-weight: 600; }"
                           "QPushButton#prominent:disabled { background: %4; color: %5; }"
                           "#timelineDivider { color: %4; background: %4; max-height: 1px; border: none; }"
                           "QToolTip { color: %7; }")
                           .arg(cssColor(colors.journalPaper), cssColor(secondary), cssColor(colors.journalTint),
                                cssColor(secondary, 0.25), cssColor(secondary, 0.9),
                                cssColor(onTint(colors)),
                                cssColor(text)));
    (void)text;
}

}  // namespace brantle
