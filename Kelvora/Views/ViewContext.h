#pragma once

#include "Kelvora/Services/ControllerSignals.h"
#include "Kelvora/Views/ApplicationIcon.h"
#include "Kelvora/Views/Theme.h"
#include "Platform/MainLoop.h"

namespace brantle {

namespace linux_capture {
class ApplicationAccessibilitySwitch;
}

// What every window is built with: the one controller and its change signal, the desktop,
// application icons, the main loop (for the clock and the time zone) and the switch that lets
// other applications be recorded.
struct ViewContext {
    RecorderController& controller;
    ControllerSignals& signals;
    DesktopServices& desktop;
    ApplicationIconProvider& icons;
    MainLoop& loop;
    // The step that lets browsers and other applications be recorded; its rows are left out
    // when there is none.
    linux_capture::ApplicationAccessibilitySwitch* applicationAccessibility = nullptr;
};

// Sets the window palette for the theme: paper background, tinted controls, surfaces, and
// the style of prominent buttons.
void applyJournalStyle(QWidget& root, const ThemeColors& colors, Appearance appearance);

}  // namespace brantle
