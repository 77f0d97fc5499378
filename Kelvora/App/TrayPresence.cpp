#include "Kelvora/App/TrayPresence.h"

#include <QGuiApplication>

#include "Kelvora/App/RecorderMenu.h"
#include "Kelvora/Services/TrayHost.h"
#include "Kelvora/Views/PauseChoices.h"
#include "Kelvora/Views/Symbols.h"

namespace brantle {

TrayPresence::TrayPresence(ControllerSignals& signals, RecorderMenu& menu, std::function<void()> openRecords,
                           QObject* parent)
    : QObject(parent), signals_(signals), menu_(menu), openRecords_(std::move(openRecords)) {
    // Qt decides once, on its first look, whether it talks to a status-notifier tray: it must
    // not look before such a tray runs, or an icon made later would go nowhere.
    if (TrayHost::statusNotifierHostRuns()) {
        create();
        return;
    }
    if (TrayHost::embeddingTrayRuns()) {
        create();
        return;
    }
    host_ = new TrayHost(this);
    connect(host_, &TrayHost::appeared, this, [this] {
        if (icon_) return;
        create();
        Q_EMIT appeared();
    });
}

void TrayPresence::setDesktopAppearance(Appearance appearance) {
    appearance_ = appearance;
    if (icon_) update();
}

void TrayPresence::create() {
    icon_ = new QSystemTrayIcon(this);
    icon_->setContextMenu(&menu_);
    connect(&signals_, &ControllerSignals::changed, this, &TrayPresence::update);
    connect(icon_, &QSystemTrayIcon::activated, this, &TrayPresence::activated);
    update();
    icon_->show();
    if (host_) {
        host_->deleteLater();
        host_ = nullptr;
    }
}

void TrayPresence::update() {
    const RecorderController& controller = signals_.controller();
    const QColor color = trayIconColor(appearance_, qEnvironmentVariable("XDG_CURRENT_DESKTOP"));
    icon_->setIcon(tintedSymbol(trayIconSymbol(controller.isRecording()), color));
    icon_->setToolTip(trayIconLabel(recordingSummary(controller)));
}

void TrayPresence::activated(QSystemTrayIcon::ActivationReason reason) {
    // The right button (Context) opens the menu by itself; the left one opens the window.
    if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick) openRecords_();
}

}  // namespace brantle
