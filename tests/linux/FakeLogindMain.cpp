// A stand-in logind for the end-to-end tests. It takes org.freedesktop.login1 on the bus that
// DBUS_SYSTEM_BUS_ADDRESS names (any process asking is in session "c1"), prints "ready", then
// follows commands on its standard input, one a line:
//   lock | unlock | leave | return
// and answers each with "done COMMAND" once the change has been announced on the bus.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include <glib.h>

#include "tests/linux/FakeSessionServices.h"

namespace {

using brantle::fake_session::FakeLogind;

struct Context {
    GMainLoop* loop = nullptr;
    FakeLogind* logind = nullptr;
};

gboolean readCommand(GIOChannel* channel, GIOCondition, gpointer data) {
    auto* context = static_cast<Context*>(data);
    gchar* line = nullptr;
    if (g_io_channel_read_line(channel, &line, nullptr, nullptr, nullptr) != G_IO_STATUS_NORMAL) {
        g_free(line);
        g_main_loop_quit(context->loop);
        return G_SOURCE_REMOVE;
    }
    std::string command(line);
    g_free(line);
    while (!command.empty() && (command.back() == '\n' || command.back() == '\r'))
        command.pop_back();
    if (command == "lock" || command == "unlock") {
        context->logind->setLocked("c1", command == "lock");
    } else if (command == "leave" || command == "return") {
        context->logind->setActive("c1", command == "return");
    } else {
        std::printf("unknown %s\n", command.c_str());
        std::fflush(stdout);
        return G_SOURCE_CONTINUE;
    }
    std::printf("done %s\n", command.c_str());
    std::fflush(stdout);
    return G_SOURCE_CONTINUE;
}

}  // namespace

int main() {
    const char* address = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
    if (!address || !*address) {
        std::fprintf(stderr, "DBUS_SYSTEM_BUS_ADDRESS names no bus\n");
        return 2;
    }
    std::unique_ptr<FakeLogind> logind =
        FakeLogind::start(address, brantle::fake_session::SessionLookup::byProcess);
    if (!logind) return 1;
    Context context{g_main_loop_new(nullptr, FALSE), logind.get()};
    GIOChannel* input = g_io_channel_unix_new(0);
    g_io_add_watch(input, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP), &readCommand, &context);
    std::printf("ready\n");
    std::fflush(stdout);
    g_main_loop_run(context.loop);
    g_io_channel_unref(input);
    g_main_loop_unref(context.loop);
    return 0;
}
