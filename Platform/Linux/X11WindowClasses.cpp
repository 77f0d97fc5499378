#include "Platform/Linux/X11WindowClasses.h"

#include <glib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace brantle::linux_capture {
namespace {

// How long the list of a process's windows is reused (seconds).
constexpr double kAllWindowsLifetime = 2.0;

double monotonicSeconds() {
    return static_cast<double>(g_get_monotonic_time()) / 1e6;
}

// Windows may go away between finding them and asking for their properties; those errors
// mean "no answer".
int ignoreXError(Display*, XErrorEvent*) {
    return 0;
}

}  // namespace

struct X11WindowClasses::State {
    struct Listed {
        double at = 0;
        std::vector<WindowClass> classes;
    };

    Display* display = nullptr;
    Window root = 0;
    Atom activeWindow = None;
    Atom windowPID = None;
    std::map<ProcessID, Listed> listed;

    std::optional<unsigned long> cardinal(Window window, Atom property, Atom type) const {
        Atom actualType = None;
        int format = 0;
        unsigned long count = 0, remaining = 0;
        unsigned char* data = nullptr;
        std::optional<unsigned long> value;
        if (XGetWindowProperty(display, window, property, 0, 1, False, type, &actualType, &format,
                               &count, &remaining, &data) == Success &&
            data && format == 32 && count == 1) {
            // Format 32 properties come back as longs.
            value = *reinterpret_cast<const unsigned long*>(data);
        }
        if (data) XFree(data);
        return value;
    }

    std::optional<WindowClass> classOf(Window window) const {
        XClassHint hint{nullptr, nullptr};
        if (!XGetClassHint(display, window, &hint)) return std::nullopt;
        WindowClass result;
        if (hint.res_class) result.className = hint.res_class;
        if (hint.res_name) result.instance = hint.res_name;
        if (hint.res_name) XFree(hint.res_name);
        if (hint.res_class) XFree(hint.res_class);
        if (result.className.empty() && result.instance.empty()) return std::nullopt;
        return result;
    }

    bool ownedBy(Window window, ProcessID pid) const {
        return windowPID != None &&
               cardinal(window, windowPID, XA_CARDINAL) == static_cast<unsigned long>(pid);
    }

    std::optional<Window> active() const {
        if (activeWindow == None) return std::nullopt;
        const std::optional<unsigned long> window = cardinal(root, activeWindow, XA_WINDOW);
        if (!window || *window == None) return std::nullopt;
        return static_cast<Window>(*window);
    }

    std::optional<WindowClass> activeClassOf(ProcessID pid) const {
        const std::optional<Window> window = active();
        if (!window || !ownedBy(*window, pid)) return std::nullopt;
        return classOf(*window);
    }

    // Atoms made after this connection opened (a window manager started later).
    void internMissingAtoms() {
        if (activeWindow == None) activeWindow = XInternAtom(display, "_NET_ACTIVE_WINDOW", True);
        if (windowPID == None) windowPID = XInternAtom(display, "_NET_WM_PID", True);
    }

    std::vector<WindowClass> allClassesOf(ProcessID pid) const {
        std::vector<WindowClass> classes;
        // Top-level windows, and one level further down for window managers that reparent.
        const auto visit = [&](Window parent, int depth, const auto& self) -> void {
            Window rootReturn = 0, parentReturn = 0;
            Window* children = nullptr;
            unsigned int count = 0;
            if (!XQueryTree(display, parent, &rootReturn, &parentReturn, &children, &count)) return;
            for (unsigned int index = 0; index < count && classes.size() < 16; ++index) {
                if (ownedBy(children[index], pid)) {
                    if (auto found = classOf(children[index])) classes.push_back(std::move(*found));
                } else if (depth > 0) {
                    self(children[index], depth - 1, self);
                }
            }
            if (children) XFree(children);
        };
        visit(root, 1, visit);
        return classes;
    }
};

std::unique_ptr<X11WindowClasses> X11WindowClasses::open() {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return nullptr;
    auto state = std::make_unique<State>();
    state->display = display;
    state->root = XDefaultRootWindow(display);
    // Only_if_exists: without a window manager there is no active window to ask for.
    state->activeWindow = XInternAtom(display, "_NET_ACTIVE_WINDOW", True);
    state->windowPID = XInternAtom(display, "_NET_WM_PID", True);
    return std::unique_ptr<X11WindowClasses>(new X11WindowClasses(std::move(state)));
}

X11WindowClasses::X11WindowClasses(std::unique_ptr<State> state) : state_(std::move(state)) {}

X11WindowClasses::~X11WindowClasses() {
    XCloseDisplay(state_->display);
}

ProcessWindows X11WindowClasses::of(ProcessID pid) {
    Display* display = state_->display;
    state_->internMissingAtoms();
    XErrorHandler previous = XSetErrorHandler(&ignoreXError);
    ProcessWindows windows;
    windows.active = state_->activeClassOf(pid);
    const double now = monotonicSeconds();
    auto listed = state_->listed.find(pid);
    if (listed == state_->listed.end() || now - listed->second.at >= kAllWindowsLifetime) {
        std::erase_if(state_->listed,
                      [&](const auto& item) { return now - item.second.at >= kAllWindowsLifetime; });
        listed = state_->listed.insert_or_assign(pid, State::Listed{now, state_->allClassesOf(pid)}).first;
    }
    windows.all = listed->second.classes;
    XSync(display, False);
    XSetErrorHandler(previous);
    return windows;
}

std::optional<ProcessID> X11WindowClasses::activeProcess() {
    state_->internMissingAtoms();
    XErrorHandler previous = XSetErrorHandler(&ignoreXError);
    std::optional<ProcessID> pid;
    if (const std::optional<Window> window = state_->active(); window && state_->windowPID != None) {
        if (const auto owner = state_->cardinal(*window, state_->windowPID, XA_CARDINAL); owner && *owner > 0)
            pid = static_cast<ProcessID>(*owner);
    }
    XSync(state_->display, False);
    XSetErrorHandler(previous);
    return pid;
}

DesktopEntryLookup::WindowReader x11WindowReader(std::shared_ptr<X11WindowClasses> classes) {
    if (!classes) return {};
    return [classes](ProcessID pid) { return classes->of(pid); };
}

}  // namespace brantle::linux_capture
