#pragma once

#include <QMenu>

#include <functional>

#include "Kelvora/App/RecorderMenuItems.h"
#include "Kelvora/Services/ControllerSignals.h"

namespace brantle {

// The tray menu: rebuilt from the controller whenever one of its properties changes. Commands
// that reach beyond the controller (windows, quitting) go to `perform`.
class RecorderMenu final : public QMenu {
    Q_OBJECT
public:
    RecorderMenu(ControllerSignals& signals, std::function<void(MenuCommand)> perform, QWidget* parent = nullptr);

    void rebuild();
    // The action of a command, or nothing when the menu does not show it.
    QAction* actionFor(MenuCommand command) const;

private:
    ControllerSignals& signals_;
    std::function<void(MenuCommand)> perform_;
};

}  // namespace brantle
