#include "FakeDesktopBus.h"

#include <QMutexLocker>

namespace brantle::testing {

QStringList FakeTrayWatcher::registeredStatusNotifierItems() const {
    QMutexLocker lock(&mutex_);
    return items_;
}

void FakeTrayWatcher::RegisterStatusNotifierItem(const QString& service, const QDBusMessage& message) {
    // Qt names its item's own bus name; some programs give a path and mean the sender.
    const QString item = service.startsWith(u'/') ? message.service() : service;
    QMutexLocker lock(&mutex_);
    items_ << item;
}

QDBusVariant FakePortalSettings::Read(const QString& group, const QString& key) {
    if (group != QStringLiteral("org.freedesktop.appearance") || key != QStringLiteral("color-scheme")) return {};
    return QDBusVariant(QVariant::fromValue(QDBusVariant(uint(colorScheme.load()))));
}

std::vector<FakeNotifications::Shown> FakeNotifications::shown() const {
    QMutexLocker lock(&mutex_);
    return shown_;
}

uint FakeNotifications::Notify(const QString& application, uint, const QString&, const QString& summary,
                               const QString& body, const QStringList&, const QVariantMap& hints, int) {
    QMutexLocker lock(&mutex_);
    shown_.push_back(Shown{application, summary, body, hints});
    return static_cast<uint>(shown_.size());
}

FakeDesktopBus::FakeDesktopBus()
    : connection_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake-desktop"))) {
    thread_.start();
}

FakeDesktopBus::~FakeDesktopBus() {
    for (const auto& [service, path] : registered_) {
        connection_.unregisterObject(path);
        connection_.unregisterService(service);
    }
    thread_.quit();
    thread_.wait();
    objects_.clear();
    QDBusConnection::disconnectFromBus(QStringLiteral("fake-desktop"));
}

void FakeDesktopBus::serve(QObject* object, const QString& service, const QString& path) {
    object->moveToThread(&thread_);
    objects_.emplace_back(object);
    connection_.registerObject(path, object,
                               QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties);
    connection_.registerService(service);
    registered_.emplace_back(service, path);
}

FakePortalSettings& FakeDesktopBus::startPortal(uint colorScheme) {
    portal_ = new FakePortalSettings;
    portal_->colorScheme = colorScheme;
    serve(portal_, QStringLiteral("org.freedesktop.portal.Desktop"), QStringLiteral("/org/freedesktop/portal/desktop"));
    return *portal_;
}

void FakeDesktopBus::changeColorScheme(uint colorScheme) {
    portal_->colorScheme = colorScheme;
    QDBusMessage changed = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/portal/desktop"),
                                                      QStringLiteral("org.freedesktop.portal.Settings"),
                                                      QStringLiteral("SettingChanged"));
    changed << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme")
            << QVariant::fromValue(QDBusVariant(colorScheme));
    connection_.send(changed);
}

FakeTrayWatcher& FakeDesktopBus::startTrayWatcher() {
    auto* watcher = new FakeTrayWatcher;
    serve(watcher, QStringLiteral("org.kde.StatusNotifierWatcher"), QStringLiteral("/StatusNotifierWatcher"));
    connection_.send(QDBusMessage::createSignal(QStringLiteral("/StatusNotifierWatcher"),
                                                QStringLiteral("org.kde.StatusNotifierWatcher"),
                                                QStringLiteral("StatusNotifierHostRegistered")));
    return *watcher;
}

FakeNotifications& FakeDesktopBus::startNotifications() {
    auto* notifications = new FakeNotifications;
    serve(notifications, QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"));
    return *notifications;
}

void FakeDesktopBus::send(const QDBusMessage& message) { connection_.send(message); }

}  // namespace brantle::testing
