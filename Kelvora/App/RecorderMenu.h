#pragma once

#include <QMenu>

#include <functional>

#include "Kelvora/App/RecorderMenuItems.h"
#include "Kelvora/Services/ControllerSignals.h"

namespace brantle {

// Where a recorder menu is shown. In the records window "查看记录" would only point at itself.
enum class MenuPlace { tray, recordsWindow };

// The tray menu, or the same menu in the records window: rebuilt from the controller whenever
// one of its properties changes. Commands that reach beyond the controller (windows, quitting)
// go to `perform`.
class RecorderMenu final : public QMenu {
    Q_OBJECT
public:
    RecorderMenu(ControllerSignals& signals, std::function<void(MenuCommand)> perform, MenuPlace place = MenuPlace::tray,
                 QWidget* parent = nullptr);

    void rebuild();
    // The action of a command, or nothing when the menu does not show it.
    QAction* actionFor(MenuCommand command) const;

private:
    ControllerSignals& signals_;
    std::function<void(MenuCommand)> perform_;
    MenuPlace place_;
};

}  // namespace brantle
