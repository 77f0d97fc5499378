#include "Platform/Linux/SessionActivityWatcher.h"

#include <gio/gio.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <string>
#include <vector>

#include "Platform/Linux/GLibSources.h"

namespace brantle::linux_capture {
namespace {

constexpr const char* kLogindName = "org.freedesktop.login1";
constexpr const char* kLogindPath = "/org/freedesktop/login1";
constexpr const char* kManagerInterface = "org.freedesktop.login1.Manager";
constexpr const char* kSessionInterface = "org.freedesktop.login1.Session";
constexpr const char* kPropertiesInterface = "org.freedesktop.DBus.Properties";
// A call that gets no answer in this time counts as no answer: the service is taken as absent.
constexpr int kCallTimeoutMilliseconds = 5000;
// The system bus is tried again this often while it cannot be reached (seconds).
constexpr unsigned kReconnectSeconds = 10;

struct ScreenSaverInterface {
    const char* name;  // bus name and interface
    const char* path;
};

// KDE and Xfce offer the freedesktop interface; GNOME, MATE, Cinnamon and Xfce their own.
constexpr std::array<ScreenSaverInterface, 5> kScreenSavers{{
    {"org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver"},
    {"org.gnome.ScreenSaver", "/org/gnome/ScreenSaver"},
    {"org.mate.ScreenSaver", "/org/mate/ScreenSaver"},
    {"org.cinnamon.ScreenSaver", "/org/cinnamon/ScreenSaver"},
    {"org.xfce.ScreenSaver", "/org/xfce/ScreenSaver"},
}};

// Replaces a cancellable, cancelling the operations that still hold the old one.
void renew(GCancellable*& cancellable) {
    if (cancellable) {
        g_cancellable_cancel(cancellable);
        g_object_unref(cancellable);
    }
    cancellable = g_cancellable_new();
}

void drop(GCancellable*& cancellable) {
    if (!cancellable) return;
    g_cancellable_cancel(cancellable);
    g_object_unref(cancellable);
    cancellable = nullptr;
}

// Whether an asynchronous call ended because its operation was cancelled; its owner may be
// gone then, so the callback must not touch it.
bool cancelled(const GError* error) {
    return error && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
}

}  // namespace

struct SessionActivityWatcher::State {
    // The login session this process belongs to, on the system bus.
    struct Login {
        State* owner = nullptr;
        GDBusConnection* bus = nullptr;  // a connection of our own: the shared one exits with it
        gulong closedHandler = 0;
        unsigned watch = 0;
        unsigned reconnect = 0;
        std::string service;  // logind's unique name
        std::string session;  // the session's object path
        unsigned subscription = 0;
        GCancellable* calls = nullptr;  // the calls to the current logind
        std::size_t lookupStep = 0;
        bool locked = false;
        bool active = true;
        bool settled = false;
    };
    // One screen saver interface on the session bus.
    struct ScreenSaver {
        State* owner = nullptr;
        const ScreenSaverInterface* interface = nullptr;
        unsigned watch = 0;
        unsigned subscription = 0;
        GCancellable* calls = nullptr;
        bool showing = false;
        bool settled = false;
    };

    ChangeHandler onChange;
    GCancellable* connecting = g_cancellable_new();
    GDBusConnection* sessionBus = nullptr;
    bool reportedActive = true;
    Login login;
    std::array<ScreenSaver, kScreenSavers.size()> screenSavers;

    explicit State(ChangeHandler handler);
    ~State();

    bool active() const;
    bool settled() const;
    void update();

    // logind
    void connectSystemBus();
    static void systemBusConnected(GObject* source, GAsyncResult* result, void* data);
    static void systemBusClosed(GDBusConnection*, gboolean, GError*, void* data);
    void scheduleReconnect();
    void closeSystemBus();
    static void logindAppeared(GDBusConnection*, const char*, const char* owner, void* data);
    static void logindVanished(GDBusConnection*, const char*, void* data);
    void forgetLogind();
    void lookUpSession();
    static void sessionFound(GObject* source, GAsyncResult* result, void* data);
    void readSession();
    static void sessionRead(GObject* source, GAsyncResult* result, void* data);
    static void sessionChanged(GDBusConnection*, const char*, const char*, const char*, const char*,
                               GVariant* parameters, void* data);
    void applySessionProperties(GVariant* properties);

    // screen savers
    static void sessionBusReady(GObject* source, GAsyncResult* result, void* data);
    static void screenSaverAppeared(GDBusConnection*, const char*, const char* owner, void* data);
    static void screenSaverVanished(GDBusConnection*, const char*, void* data);
    static void forgetScreenSaver(ScreenSaver& saver);
    static void screenSaverAnswered(GObject* source, GAsyncResult* result, void* data);
    static void screenSaverChanged(GDBusConnection*, const char*, const char*, const char*,
                                   const char*, GVariant* parameters, void* data);
};

SessionActivityWatcher::State::State(ChangeHandler handler) : onChange(std::move(handler)) {
    login.owner = this;
    for (std::size_t index = 0; index < screenSavers.size(); ++index) {
        screenSavers[index].owner = this;
        screenSavers[index].interface = &kScreenSavers[index];
    }
    connectSystemBus();
    g_bus_get(G_BUS_TYPE_SESSION, connecting, &State::sessionBusReady, this);
}

SessionActivityWatcher::State::~State() {
    g_cancellable_cancel(connecting);
    g_object_unref(connecting);
    closeSystemBus();
    if (login.reconnect) removeSourceHere(login.reconnect);
    for (ScreenSaver& saver : screenSavers) {
        forgetScreenSaver(saver);
        if (saver.watch) g_bus_unwatch_name(saver.watch);
    }
    if (sessionBus) g_object_unref(sessionBus);
}

bool SessionActivityWatcher::State::active() const {
    if (login.locked || !login.active) return false;
    for (const ScreenSaver& saver : screenSavers) {
        if (saver.showing) return false;
    }
    return true;
}

bool SessionActivityWatcher::State::settled() const {
    if (!login.settled) return false;
    for (const ScreenSaver& saver : screenSavers) {
        if (!saver.settled) return false;
    }
    return true;
}

void SessionActivityWatcher::State::update() {
    const bool now = active();
    if (now == reportedActive) return;
    reportedActive = now;
    if (onChange) onChange(now);
}

// --- logind --------------------------------------------------------------------------------

void SessionActivityWatcher::State::connectSystemBus() {
    GError* error = nullptr;
    // Reads DBUS_SYSTEM_BUS_ADDRESS or gives the well-known socket; no bus traffic.
    char* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SYSTEM, nullptr, &error);
    if (!address) {
        g_clear_error(&error);
        login.settled = true;
        scheduleReconnect();
        return;
    }
    g_dbus_connection_new_for_address(
        address,
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, connecting, &State::systemBusConnected, this);
    g_free(address);
}

void SessionActivityWatcher::State::systemBusConnected(GObject*, GAsyncResult* result, void* data) {
    GError* error = nullptr;
    GDBusConnection* bus = g_dbus_connection_new_for_address_finish(result, &error);
    if (cancelled(error)) {
        g_error_free(error);
        return;
    }
    auto* state = static_cast<State*>(data);
    if (!bus) {
        g_clear_error(&error);
        state->login.settled = true;
        state->scheduleReconnect();
        return;
    }
    state->login.bus = bus;
    state->login.closedHandler =
        g_signal_connect(bus, "closed", G_CALLBACK(&State::systemBusClosed), state);
    // Reports the name's owner, or its absence, at once and on every change.
    state->login.watch = g_bus_watch_name_on_connection(
        bus, kLogindName, G_BUS_NAME_WATCHER_FLAGS_NONE, &State::logindAppeared,
        &State::logindVanished, state, nullptr);
}

// The system bus went away (restarted, say): what it said no longer holds.
void SessionActivityWatcher::State::systemBusClosed(GDBusConnection*, gboolean, GError*,
                                                    void* data) {
    auto* state = static_cast<State*>(data);
    state->closeSystemBus();
    state->login.settled = true;
    state->update();
    state->scheduleReconnect();
}

void SessionActivityWatcher::State::scheduleReconnect() {
    if (login.reconnect) return;
    login.reconnect = addTimeoutSecondsHere(
        kReconnectSeconds,
        [](void* data) -> gboolean {
            auto* state = static_cast<State*>(data);
            state->login.reconnect = 0;
            state->connectSystemBus();
            return G_SOURCE_REMOVE;
        },
        this);
}

void SessionActivityWatcher::State::closeSystemBus() {
    forgetLogind();
    if (login.watch) g_bus_unwatch_name(login.watch);
    login.watch = 0;
    if (!login.bus) return;
    g_signal_handler_disconnect(login.bus, login.closedHandler);
    login.closedHandler = 0;
    g_dbus_connection_close(login.bus, nullptr, nullptr, nullptr);
    g_object_unref(login.bus);
    login.bus = nullptr;
}

void SessionActivityWatcher::State::logindAppeared(GDBusConnection*, const char*, const char* owner,
                                                   void* data) {
    auto* state = static_cast<State*>(data);
    state->forgetLogind();
    state->login.service = owner;
    state->login.lookupStep = 0;
    state->lookUpSession();
}

void SessionActivityWatcher::State::logindVanished(GDBusConnection*, const char*, void* data) {
    auto* state = static_cast<State*>(data);
    state->forgetLogind();
    state->login.settled = true;
    state->update();
}

void SessionActivityWatcher::State::forgetLogind() {
    drop(login.calls);
    if (login.subscription && login.bus)
        g_dbus_connection_signal_unsubscribe(login.bus, login.subscription);
    login.subscription = 0;
    login.service.clear();
    login.session.clear();
    login.locked = false;
    login.active = true;
}

// This process's session, else the user's graphical one ("auto" when the process was started
// outside any session, by a user service for instance), else the one the environment names.
void SessionActivityWatcher::State::lookUpSession() {
    const char* method = nullptr;
    GVariant* arguments = nullptr;
    const char* sessionID = std::getenv("XDG_SESSION_ID");
    switch (login.lookupStep) {
        case 0:
            method = "GetSessionByPID";
            arguments = g_variant_new("(u)", static_cast<guint32>(getpid()));
            break;
        case 1:
            method = "GetSession";
            arguments = g_variant_new("(s)", "auto");
            break;
        case 2:
            if (sessionID && *sessionID) {
                method = "GetSession";
                arguments = g_variant_new("(s)", sessionID);
            }
            break;
        default:
            break;
    }
    if (!method) {
        // No session to watch: logind has nothing to say about this process.
        login.settled = true;
        update();
        return;
    }
    renew(login.calls);
    g_dbus_connection_call(login.bus, login.service.c_str(), kLogindPath, kManagerInterface, method,
                           arguments, G_VARIANT_TYPE("(o)"), G_DBUS_CALL_FLAGS_NONE,
                           kCallTimeoutMilliseconds, login.calls, &State::sessionFound, this);
}

void SessionActivityWatcher::State::sessionFound(GObject* source, GAsyncResult* result,
                                                 void* data) {
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
    if (cancelled(error)) {
        g_error_free(error);
        return;
    }
    auto* state = static_cast<State*>(data);
    if (!reply) {
        g_clear_error(&error);
        ++state->login.lookupStep;
        state->lookUpSession();
        return;
    }
    const char* path = nullptr;
    g_variant_get(reply, "(&o)", &path);
    state->login.session = path;
    g_variant_unref(reply);
    // Subscribed before reading, so no change falls between the reading and the first signal.
    state->login.subscription = g_dbus_connection_signal_subscribe(
        state->login.bus, state->login.service.c_str(), kPropertiesInterface, "PropertiesChanged",
        state->login.session.c_str(), kSessionInterface, G_DBUS_SIGNAL_FLAGS_NONE,
        &State::sessionChanged, state, nullptr);
    state->readSession();
}

void SessionActivityWatcher::State::readSession() {
    g_dbus_connection_call(login.bus, login.service.c_str(), login.session.c_str(),
                           kPropertiesInterface, "GetAll", g_variant_new("(s)", kSessionInterface),
                           G_VARIANT_TYPE("(a{sv})"), G_DBUS_CALL_FLAGS_NONE,
                           kCallTimeoutMilliseconds, login.calls, &State::sessionRead, this);
}

void SessionActivityWatcher::State::sessionRead(GObject* source, GAsyncResult* result, void* data) {
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
    if (cancelled(error)) {
        g_error_free(error);
        return;
    }
    auto* state = static_cast<State*>(data);
    g_clear_error(&error);
    if (reply) {
        GVariant* properties = g_variant_get_child_value(reply, 0);
        state->applySessionProperties(properties);
        g_variant_unref(properties);
        g_variant_unref(reply);
    }
    state->login.settled = true;
    state->update();
}

void SessionActivityWatcher::State::sessionChanged(GDBusConnection*, const char*, const char*,
                                                   const char*, const char*, GVariant* parameters,
                                                   void* data) {
    auto* state = static_cast<State*>(data);
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(sa{sv}as)"))) return;
    GVariant* changed = g_variant_get_child_value(parameters, 1);
    state->applySessionProperties(changed);
    g_variant_unref(changed);
    // A property announced without its value is read again.
    GVariant* invalidated = g_variant_get_child_value(parameters, 2);
    bool reread = false;
    const gsize count = g_variant_n_children(invalidated);
    for (gsize index = 0; index < count; ++index) {
        const char* name = nullptr;
        g_variant_get_child(invalidated, index, "&s", &name);
        const std::string property = name;
        reread = reread || property == "LockedHint" || property == "Active";
    }
    g_variant_unref(invalidated);
    if (reread) state->readSession();
    state->update();
}

void SessionActivityWatcher::State::applySessionProperties(GVariant* properties) {
    gboolean value = FALSE;
    if (g_variant_lookup(properties, "LockedHint", "b", &value)) login.locked = value != FALSE;
    if (g_variant_lookup(properties, "Active", "b", &value)) login.active = value != FALSE;
}

// --- Screen savers -------------------------------------------------------------------------

void SessionActivityWatcher::State::sessionBusReady(GObject*, GAsyncResult* result, void* data) {
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_finish(result, &error);
    if (cancelled(error)) {
        g_error_free(error);
        return;
    }
    auto* state = static_cast<State*>(data);
    if (!bus) {
        g_clear_error(&error);
        for (ScreenSaver& saver : state->screenSavers) saver.settled = true;
        return;
    }
    state->sessionBus = bus;
    for (ScreenSaver& saver : state->screenSavers) {
        saver.watch = g_bus_watch_name_on_connection(
            bus, saver.interface->name, G_BUS_NAME_WATCHER_FLAGS_NONE, &State::screenSaverAppeared,
            &State::screenSaverVanished, &saver, nullptr);
    }
}

void SessionActivityWatcher::State::screenSaverAppeared(GDBusConnection* bus, const char*,
                                                        const char* owner, void* data) {
    auto& saver = *static_cast<ScreenSaver*>(data);
    forgetScreenSaver(saver);
    saver.calls = g_cancellable_new();
    // Only the name's owner may say the screen saver changed.
    saver.subscription = g_dbus_connection_signal_subscribe(
        bus, owner, saver.interface->name, "ActiveChanged", nullptr, nullptr,
        G_DBUS_SIGNAL_FLAGS_NONE, &State::screenSaverChanged, &saver, nullptr);
    g_dbus_connection_call(bus, owner, saver.interface->path, saver.interface->name, "GetActive",
                           nullptr, G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE,
                           kCallTimeoutMilliseconds, saver.calls, &State::screenSaverAnswered,
                           &saver);
}

void SessionActivityWatcher::State::screenSaverVanished(GDBusConnection*, const char*, void* data) {
    auto& saver = *static_cast<ScreenSaver*>(data);
    forgetScreenSaver(saver);
    saver.settled = true;
    saver.owner->update();
}

void SessionActivityWatcher::State::forgetScreenSaver(ScreenSaver& saver) {
    drop(saver.calls);
    if (saver.subscription && saver.owner->sessionBus)
        g_dbus_connection_signal_unsubscribe(saver.owner->sessionBus, saver.subscription);
    saver.subscription = 0;
    saver.showing = false;
}

void SessionActivityWatcher::State::screenSaverAnswered(GObject* source, GAsyncResult* result,
                                                        void* data) {
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
    if (cancelled(error)) {
        g_error_free(error);
        return;
    }
    auto& saver = *static_cast<ScreenSaver*>(data);
    // A screen saver that cannot tell is taken as not showing; its signal may still say so.
    g_clear_error(&error);
    if (reply) {
        gboolean showing = FALSE;
        g_variant_get(reply, "(b)", &showing);
        saver.showing = showing != FALSE;
        g_variant_unref(reply);
    }
    saver.settled = true;
    saver.owner->update();
}

void SessionActivityWatcher::State::screenSaverChanged(GDBusConnection*, const char*, const char*,
                                                       const char*, const char*,
                                                       GVariant* parameters, void* data) {
    auto& saver = *static_cast<ScreenSaver*>(data);
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(b)"))) return;
    gboolean showing = FALSE;
    g_variant_get(parameters, "(b)", &showing);
    saver.showing = showing != FALSE;
    saver.owner->update();
}

// --- Interface -----------------------------------------------------------------------------

SessionActivityWatcher::SessionActivityWatcher(ChangeHandler onChange)
    : state_(std::make_unique<State>(std::move(onChange))) {}

SessionActivityWatcher::~SessionActivityWatcher() = default;

bool SessionActivityWatcher::isActive() const {
    return state_->reportedActive;
}

bool SessionActivityWatcher::hasSettled() const {
    return state_->settled();
}

}  // namespace brantle::linux_capture
