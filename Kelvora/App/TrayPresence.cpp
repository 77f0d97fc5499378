#include "Kelvora/App/TrayPresence.h"

#include <QSystemTrayIcon>

#include "Kelvora/App/RecorderMenu.h"
#include "Kelvora/Views/PauseChoices.h"
#include "Kelvora/Views/Symbols.h"

namespace brantle {

TrayPresence::TrayPresence(ControllerSignals& signals, RecorderMenu& menu, QObject* parent)
    : QObject(parent), signals_(signals) {
    if (!QSystemTrayIcon::isSystemTrayAvailable()) return;
    icon_ = new QSystemTrayIcon(this);
    icon_->setContextMenu(&menu);
    connect(&signals_, &ControllerSignals::changed, this, &TrayPresence::update);
    update();
    icon_->show();
}

void TrayPresence::update() {
    const RecorderController& controller = signals_.controller();
    icon_->setIcon(symbolIcon(trayIconSymbol(controller.isRecording())));
    icon_->setToolTip(trayIconLabel(recordingSummary(controller)));
}

}  // namespace brantle
