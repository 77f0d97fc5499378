#pragma once

// How long the program's windows take to answer: a window manager's ping (_NET_WM_PING), which
// Qt answers from the thread that handles every window's input.
#include <X11/Xlib.h>

#include <chrono>
#include <optional>
#include <string>

#include "tests/linux/DesktopSession.h"

namespace brantle::desktop_session {

// The program's own visible window, found by its title; 0 when there is none.
inline Window programWindow() {
    const std::string found = output("xdotool search --onlyvisible --name '^Brantle$' 2>/dev/null | head -n 1");
    return found.empty() ? 0 : static_cast<Window>(std::stoul(found));
}

// Pings `window` and waits for its answer, which comes back to the root window (Qt sends it
// there for whoever listens to the root's own changes, which `display` must do); the round trip
// in milliseconds, or nothing after `limit`.
inline std::optional<double> pingRoundTrip(Display* display, Window window, long sequence,
                                           std::chrono::milliseconds limit) {
    const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    const Atom ping = XInternAtom(display, "_NET_WM_PING", False);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = protocols;
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(ping);
    event.xclient.data.l[1] = CurrentTime;
    event.xclient.data.l[2] = static_cast<long>(window);
    event.xclient.data.l[3] = sequence;
    const auto sent = std::chrono::steady_clock::now();
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
    const auto end = sent + limit;
    while (std::chrono::steady_clock::now() < end) {
        while (XPending(display) > 0) {
            XEvent answer;
            XNextEvent(display, &answer);
            if (answer.type == ClientMessage && answer.xclient.message_type == protocols &&
                static_cast<Atom>(answer.xclient.data.l[0]) == ping && answer.xclient.data.l[3] == sequence) {
                return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - sent).count();
            }
        }
        pause(std::chrono::milliseconds(1));
    }
    return std::nullopt;
}

}  // namespace brantle::desktop_session
