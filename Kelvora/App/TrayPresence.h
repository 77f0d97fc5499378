#pragma once

#include <QObject>

class QSystemTrayIcon;

namespace brantle {

class ControllerSignals;
class RecorderMenu;

// The tray icon with the recorder menu, where the desktop has a tray. Its symbol follows the
// recording state and its tooltip reads "Brantle：" and the status.
class TrayPresence final : public QObject {
    Q_OBJECT
public:
    TrayPresence(ControllerSignals& signals, RecorderMenu& menu, QObject* parent = nullptr);

    // Nothing when no tray host runs (plain GNOME, offscreen).
    QSystemTrayIcon* icon() const { return icon_; }

private:
    void update();

    ControllerSignals& signals_;
    QSystemTrayIcon* icon_ = nullptr;
};

}  // namespace brantle
