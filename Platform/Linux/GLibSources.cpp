#include "Platform/Linux/GLibSources.h"

namespace brantle::linux_capture {
namespace {

guint attachHere(GSource* source, GSourceFunc function, gpointer data, GDestroyNotify destroy) {
    g_source_set_callback(source, function, data, destroy);
    const guint id = g_source_attach(source, g_main_context_get_thread_default());
    g_source_unref(source);
    return id;
}

}  // namespace

guint addIdleHere(GSourceFunc function, gpointer data) {
    return attachHere(g_idle_source_new(), function, data, nullptr);
}

guint addTimeoutHere(guint milliseconds, GSourceFunc function, gpointer data, GDestroyNotify destroy) {
    return attachHere(g_timeout_source_new(milliseconds), function, data, destroy);
}

guint addTimeoutSecondsHere(guint seconds, GSourceFunc function, gpointer data) {
    return attachHere(g_timeout_source_new_seconds(seconds), function, data, nullptr);
}

void removeSourceHere(guint id) {
    GMainContext* context = g_main_context_get_thread_default();
    if (GSource* source = g_main_context_find_source_by_id(context, id)) g_source_destroy(source);
}

}  // namespace brantle::linux_capture
