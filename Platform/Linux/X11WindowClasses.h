#pragma once

#include <map>
#include <memory>

#include "Platform/Capture/CaptureTypes.h"
#include "Platform/Linux/DesktopEntryLookup.h"

namespace brantle::linux_capture {

// Reads the window classes (WM_CLASS) of a process's X11 windows on a connection of its own:
// the active window's, asked anew each time (the window manager's _NET_ACTIVE_WINDOW), and
// every top-level window's (found through _NET_WM_PID), kept for a moment since listing them
// takes a call per window. Native Wayland windows have no class; XWayland ones do.
class X11WindowClasses {
  public:
    // None without an X display.
    static std::unique_ptr<X11WindowClasses> open();
    ~X11WindowClasses();
    X11WindowClasses(const X11WindowClasses&) = delete;
    X11WindowClasses& operator=(const X11WindowClasses&) = delete;

    ProcessWindows of(ProcessID pid);
    // The process of the window the window manager calls active; none without one.
    std::optional<ProcessID> activeProcess();

    struct State;

  private:
    explicit X11WindowClasses(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

// The window reader a lookup uses: the windows `classes` reads, or none without a display.
DesktopEntryLookup::WindowReader x11WindowReader(std::shared_ptr<X11WindowClasses> classes);

}  // namespace brantle::linux_capture
