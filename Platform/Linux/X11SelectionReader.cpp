#include "Platform/Linux/X11SelectionReader.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <chrono>

namespace brantle::linux_capture {
namespace {

// How long the owner may take to answer; a paste by middle click is marked only when it does.
constexpr auto kAnswerTime = std::chrono::milliseconds(150);
// Larger selections come in pieces (INCR), which this reader does not follow: such a paste
// counts as typed.
constexpr long kLongestText = 4 * 1024 * 1024;

}  // namespace

struct X11SelectionReader::State {
    Display* display = nullptr;
    Window window = 0;
    Atom utf8 = 0;
    Atom property = 0;
};

std::unique_ptr<X11SelectionReader> X11SelectionReader::open() {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return nullptr;
    auto state = std::make_unique<State>();
    state->display = display;
    // An unmapped window of its own to receive the converted selection on.
    state->window = XCreateSimpleWindow(display, XDefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    state->utf8 = XInternAtom(display, "UTF8_STRING", False);
    state->property = XInternAtom(display, "BRANTLE_SELECTION", False);
    return std::unique_ptr<X11SelectionReader>(new X11SelectionReader(std::move(state)));
}

X11SelectionReader::X11SelectionReader(std::unique_ptr<State> state) : state_(std::move(state)) {}

X11SelectionReader::~X11SelectionReader() {
    XDestroyWindow(state_->display, state_->window);
    XCloseDisplay(state_->display);
}

std::optional<std::string> X11SelectionReader::primaryText() {
    Display* display = state_->display;
    if (XGetSelectionOwner(display, XA_PRIMARY) == None) return std::nullopt;
    // Answers to an earlier request that came too late are dropped first.
    XEvent stale;
    while (XCheckTypedWindowEvent(display, state_->window, SelectionNotify, &stale)) {
    }
    XDeleteProperty(display, state_->window, state_->property);
    XConvertSelection(display, XA_PRIMARY, state_->utf8, state_->property, state_->window,
                      CurrentTime);
    XFlush(display);

    const auto end = std::chrono::steady_clock::now() + kAnswerTime;
    XEvent answer;
    bool answered = false;
    while (
        !(answered = XCheckTypedWindowEvent(display, state_->window, SelectionNotify, &answer))) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            end - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd descriptor{XConnectionNumber(display), POLLIN, 0};
        poll(&descriptor, 1, static_cast<int>(left.count()));
    }
    if (!answered || answer.xselection.property == None) return std::nullopt;

    Atom type = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, state_->window, state_->property, 0, kLongestText / 4, True,
                           AnyPropertyType, &type, &format, &count, &remaining, &data) != Success) {
        return std::nullopt;
    }
    std::optional<std::string> text;
    if (data && format == 8 && remaining == 0 && type == state_->utf8)
        text = std::string(reinterpret_cast<const char*>(data), count);
    if (data) XFree(data);
    return text;
}

}  // namespace brantle::linux_capture
