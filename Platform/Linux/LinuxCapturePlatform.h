#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Platform/Capture/CapturePlatform.h"

namespace brantle {

struct LinuxCapturePlatformOptions {
    // The clipboard's text, asked for when a paste is detected. The desktop program hands it in,
    // so this backend never includes a toolkit header.
    std::function<std::optional<std::u16string>()> clipboardText;
    // This program's own desktop-entry id; found from the process like any other when unset.
    std::optional<std::string> ownDesktopID;
    // Called once, like the other callbacks, when a new accessibility bus replaced the one in
    // use (its launcher restarted): libatspi cannot move to another bus within one process, so
    // only a new start of the program records again. Unset, standard error says so.
    std::function<void()> accessibilityBusReplaced;
};

// The capture platform of a Linux desktop session: AT-SPI for the active application, its
// focused element and text, and notifications; X11 watchers for paste keys and clicks. It runs
// on a thread of its own and is asked from the thread that makes it, whose event loop must
// dispatch GLib's default main context: callbacks are delivered there.
std::unique_ptr<CapturePlatform> makeLinuxCapturePlatform(LinuxCapturePlatformOptions options);

}  // namespace brantle
