#pragma once

#include <QObject>
#include <QSystemTrayIcon>

#include <functional>

#include "Kelvora/Views/Theme.h"

namespace brantle {

class ControllerSignals;
class RecorderMenu;
class TrayHost;

// The tray icon with the recorder menu, where the desktop has a tray, also one that appears
// after the program started. Its symbol follows the recording state, its colour the panel's,
// and its tooltip reads "Brantle：" and the status. A left click opens the records window.
class TrayPresence final : public QObject {
    Q_OBJECT
public:
    TrayPresence(ControllerSignals& signals, RecorderMenu& menu, std::function<void()> openRecords,
                 QObject* parent = nullptr);

    // Nothing while no tray host runs (plain GNOME, offscreen).
    QSystemTrayIcon* icon() const { return icon_; }
    // The desktop's appearance, which decides the panel's colour on most desktops.
    void setDesktopAppearance(Appearance appearance);

Q_SIGNALS:
    // The icon was put in a tray that came up after the program started.
    void appeared();

private:
    void create();
    void update();
    void activated(QSystemTrayIcon::ActivationReason reason);

    ControllerSignals& signals_;
    RecorderMenu& menu_;
    std::function<void()> openRecords_;
    TrayHost* host_ = nullptr;
    QSystemTrayIcon* icon_ = nullptr;
    Appearance appearance_ = Appearance::light;
};

}  // namespace brantle
