#pragma once

#include <QColor>
#include <QString>

#include <vector>

#include "Kelvora/Views/Theme.h"
#include "Platform/Controller/RecorderController.h"

namespace brantle {

enum class MenuCommand {
    none,
    openRecords,
    togglePause,
    pauseQuarterHour,
    pauseHour,
    pauseUntilTomorrow,
    excludeCurrentApp,
    openDataFolder,
    openSettings,
    quit,
};

// One entry of the tray menu as the controller's state makes it.
struct MenuItem {
    bool isSeparator = false;
    QString text;
    bool enabled = true;
    QString shortcut;  // portable key text ("Ctrl+O"), empty for none
    MenuCommand command = MenuCommand::none;

    friend bool operator==(const MenuItem&, const MenuItem&) = default;
};

// The tray menu, top to bottom, for the controller's current state.
std::vector<MenuItem> recorderMenuItems(const RecorderController& controller);

// The pause for a while a command asks for, if it is one.
std::optional<PauseLength> pauseLengthOf(MenuCommand command);

// The tray icon's symbol and its accessible label.
const char* trayIconSymbol(bool isRecording);
QString trayIconLabel(const std::string& status);
// The symbol's colour on the panel: light on a dark panel. Panels follow the desktop's
// appearance, except GNOME's top bar (named in XDG_CURRENT_DESKTOP), which is always dark.
QColor trayIconColor(Appearance desktopAppearance, const QString& currentDesktop);

}  // namespace brantle
