#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QMutex>
#include <QObject>
#include <QStringList>
#include <QThread>
#include <QVariantMap>

#include <atomic>
#include <memory>
#include <utility>
#include <vector>

namespace brantle::testing {

// org.kde.StatusNotifierWatcher with a host registered, as a panel's tray provides it. Its
// signals are sent by FakeDesktopBus as plain messages.
class FakeTrayWatcher final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ isStatusNotifierHostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ registeredStatusNotifierItems)
public:
    bool isStatusNotifierHostRegistered() const { return true; }
    int protocolVersion() const { return 0; }
    QStringList registeredStatusNotifierItems() const;

public Q_SLOTS:
    void RegisterStatusNotifierItem(const QString& service, const QDBusMessage& message);
    void RegisterStatusNotifierHost(const QString&) {}

private:
    mutable QMutex mutex_;
    QStringList items_;
};

// org.freedesktop.portal.Settings with only the colour scheme, answered like older portals
// do (a variant inside a variant).
class FakePortalSettings final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    std::atomic<uint> colorScheme{0};

public Q_SLOTS:
    QDBusVariant Read(const QString& group, const QString& key);
};

// org.freedesktop.Notifications, keeping what it was asked to show.
class FakeNotifications final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Shown {
        QString application;
        QString summary;
        QString body;
        QVariantMap hints;
    };
    std::vector<Shown> shown() const;

public Q_SLOTS:
    uint Notify(const QString& application, uint replacesID, const QString& icon, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap& hints, int timeout);

private:
    mutable QMutex mutex_;
    std::vector<Shown> shown_;
};

// The desktop's services on the test session bus, each started when a test asks for it. They
// are served from a thread and a connection of their own: the program's blocking calls to
// them must not wait on the thread that would answer.
class FakeDesktopBus {
public:
    FakeDesktopBus();
    ~FakeDesktopBus();

    FakePortalSettings& startPortal(uint colorScheme);
    // Changes the scheme and tells the program, as the portal does.
    void changeColorScheme(uint colorScheme);
    FakeTrayWatcher& startTrayWatcher();
    FakeNotifications& startNotifications();
    // Sends a method call from the fakes' side without waiting for its answer.
    void send(const QDBusMessage& message);

private:
    void serve(QObject* object, const QString& service, const QString& path);

    QThread thread_;
    QDBusConnection connection_;
    std::vector<std::pair<QString, QString>> registered_;  // service, path
    std::vector<std::unique_ptr<QObject>> objects_;
    FakePortalSettings* portal_ = nullptr;
};

}  // namespace brantle::testing
