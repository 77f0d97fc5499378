#pragma once

#include <functional>

#include "Platform/Controller/RecorderController.h"

namespace brantle {

// The program's answers to the desktop: it keeps running with no window open, a reopen
// request brings the records window back, and quitting waits for the last save.
class RecorderAppDelegate {
public:
    // Set when the records window first appears.
    void attach(RecorderController& controller, std::function<void()> openRecords);

    static bool shouldQuitAfterLastWindowClosed() { return false; }
    // Answers whether the request was handled; when not, the caller does its default.
    bool handleReopen();
    // Quitting: `reply(true)` lets the program end, `reply(false)` cancels (and the records
    // window comes forward so the unsaved-text error shows). A request made while another one
    // waits is answered together with it.
    void requestTermination(std::function<void(bool)> reply);
    bool isTerminationPending() const { return !waiting_.empty(); }

private:
    RecorderController* controller_ = nullptr;
    std::function<void()> openRecords_;
    std::vector<std::function<void(bool)>> waiting_;
};

}  // namespace brantle
