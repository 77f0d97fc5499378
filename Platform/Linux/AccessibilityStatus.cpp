#include "Platform/Linux/AccessibilityStatus.h"

#include <gio/gio.h>

namespace brantle::linux_capture {
namespace {

constexpr int kTimeoutMilliseconds = 200;

}  // namespace

bool AccessibilityStatus::isEnabled() {
    const double now = static_cast<double>(g_get_monotonic_time()) / 1e6;
    if (checkedAt_ < 0 || now - checkedAt_ >= kLifetime) {
        enabled_ = query();
        checkedAt_ = now;
    }
    return enabled_;
}

bool AccessibilityStatus::query() const {
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!bus) {
        g_clear_error(&error);
        return false;
    }
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Get",
        g_variant_new("(ss)", "org.a11y.Status", "IsEnabled"), nullptr, G_DBUS_CALL_FLAGS_NONE, kTimeoutMilliseconds, nullptr, &error);
    g_object_unref(bus);
    if (!reply) {
        g_clear_error(&error);
        return false;
    }
    GVariant* boxed = nullptr;
    if (g_variant_is_of_type(reply, G_VARIANT_TYPE("(v)"))) g_variant_get(reply, "(v)", &boxed);
    bool enabled = false;
    if (boxed && g_variant_is_of_type(boxed, G_VARIANT_TYPE_BOOLEAN))
        enabled = g_variant_get_boolean(boxed) != 0;
    if (boxed) g_variant_unref(boxed);
    g_variant_unref(reply);
    return enabled;
}

}  // namespace brantle::linux_capture
