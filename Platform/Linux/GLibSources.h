#pragma once

#include <glib.h>

namespace brantle::linux_capture {

// This backend runs on a thread of its own, and the thread's default GLib main context is the
// one it runs: every source it adds goes there, never to the program's main context (which
// g_idle_add, g_timeout_add and g_source_remove assume).
guint addIdleHere(GSourceFunc function, gpointer data);
guint addTimeoutHere(guint milliseconds, GSourceFunc function, gpointer data,
                     GDestroyNotify destroy = nullptr);
guint addTimeoutSecondsHere(guint seconds, GSourceFunc function, gpointer data);
// Removes a source added by one of the above on this thread; an unknown one is ignored.
void removeSourceHere(guint id);

}  // namespace brantle::linux_capture
