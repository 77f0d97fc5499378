#pragma once

#include <memory>
#include <optional>
#include <string>

namespace brantle::linux_capture {

// Reads the text of the X11 PRIMARY selection (what a middle click pastes) on an X connection
// of its own, so that the reply never mixes with the input the watcher handles. The owner is
// asked once and given a short while to answer: a busy or hung owner costs no more than that.
class X11SelectionReader {
  public:
    // None without an X11 display.
    static std::unique_ptr<X11SelectionReader> open();
    ~X11SelectionReader();
    X11SelectionReader(const X11SelectionReader&) = delete;
    X11SelectionReader& operator=(const X11SelectionReader&) = delete;

    // The selection's text as UTF-8; none when nothing is selected, the owner offers no text
    // or does not answer in time.
    std::optional<std::string> primaryText();

    struct State;

  private:
    explicit X11SelectionReader(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

}  // namespace brantle::linux_capture
