#include "tests/linux/FakeSessionServices.h"

#include <gio/gio.h>

#include <map>
#include <vector>

namespace brantle::fake_session {
namespace {

constexpr const char* kSessionPathPrefix = "/org/freedesktop/login1/session/";

constexpr const char* kLogindXML = R"(<node>
  <interface name="org.freedesktop.login1.Manager">
    <method name="GetSession"><arg type="s" direction="in"/><arg type="o" direction="out"/></method>
    <method name="GetSessionByPID"><arg type="u" direction="in"/><arg type="o" direction="out"/></method>
  </interface>
  <interface name="org.freedesktop.login1.Session">
    <property name="Id" type="s" access="read"/>
    <property name="LockedHint" type="b" access="read"/>
    <property name="Active" type="b" access="read"/>
  </interface>
</node>)";

std::string screenSaverXML(const std::string& name) {
    return "<node><interface name='" + name +
           "'><method name='GetActive'><arg type='b' direction='out'/></method>"
           "<signal name='ActiveChanged'><arg type='b'/></signal></interface></node>";
}

// A private connection to the bus at `address` that owns `name`, or none.
GDBusConnection* connectAndOwn(const std::string& address) {
    GError* error = nullptr;
    GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
        address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    if (!bus) {
        g_printerr("fake service: %s\n", error->message);
        g_error_free(error);
        return nullptr;
    }
    g_dbus_connection_set_exit_on_close(bus, FALSE);
    return bus;
}

bool own(GDBusConnection* bus, const std::string& name) {
    GError* error = nullptr;
    constexpr guint32 kDoNotQueue = 4;
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
        g_variant_new("(su)", name.c_str(), kDoNotQueue), G_VARIANT_TYPE("(u)"),
        G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
    if (!reply) {
        g_printerr("fake service: %s\n", error->message);
        g_error_free(error);
        return false;
    }
    guint32 result = 0;
    g_variant_get(reply, "(u)", &result);
    g_variant_unref(reply);
    constexpr guint32 kPrimaryOwner = 1;
    return result == kPrimaryOwner;
}

void closeBus(GDBusConnection* bus, const std::vector<unsigned>& registrations) {
    if (!bus) return;
    for (const unsigned registration : registrations)
        g_dbus_connection_unregister_object(bus, registration);
    g_dbus_connection_close_sync(bus, nullptr, nullptr);
    g_object_unref(bus);
}

}  // namespace

// --- logind --------------------------------------------------------------------------------

struct FakeLogind::State {
    struct Session {
        bool locked = false;
        bool active = true;
    };
    GDBusConnection* bus = nullptr;
    GDBusNodeInfo* node = nullptr;
    std::vector<unsigned> registrations;
    SessionLookup lookup = SessionLookup::byProcess;
    std::map<std::string, Session> sessions{{"c1", {}}, {"c2", {}}};

    ~State() {
        closeBus(bus, registrations);
        if (node) g_dbus_node_info_unref(node);
    }

    void announce(const std::string& id, const char* property, bool value) const {
        GVariantBuilder changed;
        g_variant_builder_init(&changed, G_VARIANT_TYPE("a{sv}"));
        g_variant_builder_add(&changed, "{sv}", property, g_variant_new_boolean(value));
        g_dbus_connection_emit_signal(
            bus, nullptr, (kSessionPathPrefix + id).c_str(), "org.freedesktop.DBus.Properties",
            "PropertiesChanged",
            g_variant_new("(sa{sv}as)", "org.freedesktop.login1.Session", &changed, nullptr),
            nullptr);
        g_dbus_connection_flush_sync(bus, nullptr, nullptr);
    }

    static void managerCall(GDBusConnection*, const char*, const char*, const char*,
                            const char* method, GVariant* parameters,
                            GDBusMethodInvocation* invocation, void* data) {
        const auto* state = static_cast<State*>(data);
        const std::string name = method;
        bool found = false;
        if (name == "GetSessionByPID") {
            found = state->lookup == SessionLookup::byProcess;
        } else if (name == "GetSession") {
            const char* id = nullptr;
            g_variant_get(parameters, "(&s)", &id);
            const std::string wanted = id;
            found = (wanted == "auto" && state->lookup == SessionLookup::autoOnly) ||
                    (wanted == "c1" && state->lookup != SessionLookup::none);
        }
        if (!found) {
            g_dbus_method_invocation_return_dbus_error(
                invocation, "org.freedesktop.login1.NoSessionForPID", "no session");
            return;
        }
        g_dbus_method_invocation_return_value(
            invocation, g_variant_new("(o)", (std::string(kSessionPathPrefix) + "c1").c_str()));
    }

    static GVariant* sessionProperty(GDBusConnection*, const char*, const char* path, const char*,
                                     const char* property, GError**, void* data) {
        const auto* state = static_cast<State*>(data);
        const std::string id = std::string(path).substr(std::string(kSessionPathPrefix).size());
        const Session& session = state->sessions.at(id);
        const std::string name = property;
        if (name == "Id") return g_variant_new_string(id.c_str());
        if (name == "LockedHint") return g_variant_new_boolean(session.locked);
        return g_variant_new_boolean(session.active);
    }
};

std::unique_ptr<FakeLogind> FakeLogind::start(const std::string& address, SessionLookup lookup,
                                              bool locked, bool active) {
    auto state = std::make_unique<State>();
    state->lookup = lookup;
    state->sessions["c1"] = {locked, active};
    state->bus = connectAndOwn(address);
    if (!state->bus) return nullptr;
    state->node = g_dbus_node_info_new_for_xml(kLogindXML, nullptr);
    static const GDBusInterfaceVTable manager{&State::managerCall, nullptr, nullptr, {}};
    static const GDBusInterfaceVTable session{nullptr, &State::sessionProperty, nullptr, {}};
    state->registrations.push_back(g_dbus_connection_register_object(
        state->bus, "/org/freedesktop/login1", state->node->interfaces[0], &manager, state.get(),
        nullptr, nullptr));
    for (const auto& [id, unused] : state->sessions) {
        state->registrations.push_back(g_dbus_connection_register_object(
            state->bus, (kSessionPathPrefix + id).c_str(), state->node->interfaces[1], &session,
            state.get(), nullptr, nullptr));
    }
    // Objects first, name last: whoever sees the name finds everything in place.
    if (!own(state->bus, "org.freedesktop.login1")) return nullptr;
    return std::unique_ptr<FakeLogind>(new FakeLogind(std::move(state)));
}

FakeLogind::FakeLogind(std::unique_ptr<State> state) : state_(std::move(state)) {}
FakeLogind::~FakeLogind() = default;

void FakeLogind::setLocked(const std::string& session, bool locked) {
    state_->sessions.at(session).locked = locked;
    state_->announce(session, "LockedHint", locked);
}

void FakeLogind::setActive(const std::string& session, bool active) {
    state_->sessions.at(session).active = active;
    state_->announce(session, "Active", active);
}

// --- Screen saver --------------------------------------------------------------------------

struct FakeScreenSaver::State {
    GDBusConnection* bus = nullptr;
    GDBusNodeInfo* node = nullptr;
    std::vector<unsigned> registrations;
    std::string name;
    std::string path;
    bool showing = false;

    ~State() {
        closeBus(bus, registrations);
        if (node) g_dbus_node_info_unref(node);
    }

    static void call(GDBusConnection*, const char*, const char*, const char*, const char*,
                     GVariant*, GDBusMethodInvocation* invocation, void* data) {
        const auto* state = static_cast<State*>(data);
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(b)", state->showing));
    }
};

std::unique_ptr<FakeScreenSaver> FakeScreenSaver::start(const std::string& address,
                                                        const std::string& name,
                                                        const std::string& path, bool showing) {
    auto state = std::make_unique<State>();
    state->name = name;
    state->path = path;
    state->showing = showing;
    state->bus = connectAndOwn(address);
    if (!state->bus) return nullptr;
    state->node = g_dbus_node_info_new_for_xml(screenSaverXML(name).c_str(), nullptr);
    static const GDBusInterfaceVTable vtable{&State::call, nullptr, nullptr, {}};
    state->registrations.push_back(
        g_dbus_connection_register_object(state->bus, path.c_str(), state->node->interfaces[0],
                                          &vtable, state.get(), nullptr, nullptr));
    if (!own(state->bus, name)) return nullptr;
    return std::unique_ptr<FakeScreenSaver>(new FakeScreenSaver(std::move(state)));
}

FakeScreenSaver::FakeScreenSaver(std::unique_ptr<State> state) : state_(std::move(state)) {}
FakeScreenSaver::~FakeScreenSaver() = default;

void FakeScreenSaver::setShowing(bool showing) {
    state_->showing = showing;
    g_dbus_connection_emit_signal(state_->bus, nullptr, state_->path.c_str(), state_->name.c_str(),
                                  "ActiveChanged", g_variant_new("(b)", showing), nullptr);
    g_dbus_connection_flush_sync(state_->bus, nullptr, nullptr);
}

}  // namespace brantle::fake_session
