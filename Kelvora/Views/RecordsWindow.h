#pragma once

#include <QWidget>

#include "Kelvora/Views/Theme.h"

namespace brantle {

// A top-level window of the program that follows the desktop's light or dark appearance:
// whenever its palette changes it re-applies the theme colours to its content.
class ThemedWindow : public QWidget {
    Q_OBJECT
public:
    explicit ThemedWindow(QWidget* parent = nullptr);
    Appearance appearance() const { return appearance_; }
    // Applies the theme for the current palette, even if the appearance did not change.
    void applyTheme();

Q_SIGNALS:
    void themeChanged(const brantle::ThemeColors& colors);
    // The user closed the window (the program keeps running).
    void closed();

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    Appearance appearance_ = Appearance::light;
    bool applied_ = false;
};

// Shrinks a window that would not fit its screen's free area (a small laptop, large scaling),
// leaving room for the title bar; never below its minimum size.
void fitToScreen(QWidget& window);

}  // namespace brantle
