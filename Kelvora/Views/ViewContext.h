#pragma once

#include "Kelvora/Services/ControllerSignals.h"
#include "Kelvora/Views/ApplicationIcon.h"
#include "Kelvora/Views/Theme.h"
#include "Platform/MainLoop.h"

namespace brantle {

// What every window is built with: the one controller and its change signal, the desktop,
// application icons and the main loop (for the clock and the time zone).
struct ViewContext {
    RecorderController& controller;
    ControllerSignals& signals;
    DesktopServices& desktop;
    ApplicationIconProvider& icons;
    MainLoop& loop;
};

// Sets the window palette for the theme: paper background, tinted controls, surfaces, and
// the style of prominent buttons.
void applyJournalStyle(QWidget& root, const ThemeColors& colors, Appearance appearance);

}  // namespace brantle
