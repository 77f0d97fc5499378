#pragma once

// A window manager for end-to-end tests with real applications: openbox activates windows the
// way a desktop does, so applications announce their active window to accessibility clients.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/linux/DesktopSession.h"

namespace brantle::desktop_session {

// Starts openbox for the session and waits until it manages the screen.
inline std::unique_ptr<Child> startWindowManager(const SessionFolder& session) {
    auto manager = std::make_unique<Child>(std::vector<std::string>{"/usr/bin/openbox"},
                                           session.root() / "openbox.out", session.environment());
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (output("xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null").find("window id") == std::string::npos &&
           std::chrono::steady_clock::now() < end) {
        pause(50ms);
    }
    EXPECT_NE(output("xprop -root _NET_SUPPORTING_WM_CHECK").find("window id"), std::string::npos)
        << "openbox manages the windows";
    return manager;
}

// Waits until a window matching `search` (xdotool search's options and pattern, for example
// "--name 'Brantle page'" or "--class xterm") exists; its id, or empty.
inline std::string waitForWindow(const std::string& search, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    do {
        const std::string window = output("xdotool search --onlyvisible " + search + " 2>/dev/null | head -n 1");
        if (!window.empty()) return window;
        pause(100ms);
    } while (std::chrono::steady_clock::now() < end);
    return {};
}

// Raises the window and gives it the keyboard focus, through the window manager.
inline bool activateWindow(const std::string& window) {
    return !window.empty() && run("timeout 10 xdotool windowactivate --sync " + window) == 0;
}

}  // namespace brantle::desktop_session
