#pragma once

#include <QObject>

class QDBusServiceWatcher;
class QTimer;

namespace brantle {

// Whether the desktop runs a tray that shows status icons (a StatusNotifierItem host on the
// session bus: KDE's and XFCE's panels, GNOME's AppIndicator extension), and when one appears
// later: the program can start before the panel, and a tray extension can be turned on at any
// time.
class TrayHost final : public QObject {
    Q_OBJECT
public:
    explicit TrayHost(QObject* parent = nullptr);

    // Asks the session bus now (a short blocking call).
    static bool statusNotifierHostRuns();
    // An X11 tray of the older, embedding kind (the owner of the tray selection); false off X11.
    static bool embeddingTrayRuns();

Q_SIGNALS:
    // A host registered, a tray watcher came up with one, or an embedding tray came up.
    void appeared();

private Q_SLOTS:
    void hostRegistered();

private:
    QDBusServiceWatcher* watcher_ = nullptr;
    // X11 says nothing when such a tray comes up unless asked for root window messages: look
    // from time to time instead, until one is there.
    QTimer* embeddingTrayCheck_ = nullptr;
};

}  // namespace brantle
