#pragma once

#include <glib.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace brantle::linux_capture {

// The thread every call into libatspi is made on, with a GLib main context of its own: a call
// into an application that does not answer waits there, never on the thread that draws the
// program's windows. Tasks run one at a time, in the order they were given.
class AccessibilityThread {
  public:
    AccessibilityThread();
    // Finishes the thread (see finish) unless that was done.
    ~AccessibilityThread();
    AccessibilityThread(const AccessibilityThread&) = delete;
    AccessibilityThread& operator=(const AccessibilityThread&) = delete;

    // Runs `task` on the thread later; from any thread, the thread itself included.
    void post(std::function<void()> task);
    // Runs `task` on the thread and waits for it, however long it takes.
    void run(const std::function<void()>& task);
    // Runs the tasks given so far, then `last`, and stops the thread. Nothing else waiting on
    // the thread's context is handled after `last`: once libatspi was shut down there, a message
    // still queued on one of its connections would be handled by a library no longer started.
    // Tasks given after `last` began are never run.
    void finish(const std::function<void()>& last);
    bool isCurrent() const { return std::this_thread::get_id() == thread_.get_id(); }

  private:
    GMainContext* context_;
    GMainLoop* loop_;
    std::thread thread_;
    bool finished_ = false;
};

// One task's answer, handed from the thread to the one thread that waits for it. A waiter
// that stops waiting gives the answer up: the task learns so when it gives it.
template <typename Result>
class Answer {
  public:
    // False, leaving `result` as it is, when nobody takes the answer any more.
    bool give(Result& result) {
        std::lock_guard lock(mutex_);
        if (abandoned_) return false;
        result_ = std::move(result);
        given_.notify_all();
        return true;
    }
    // The answer, or nothing when none came within `limit`.
    std::optional<Result> waitFor(std::chrono::milliseconds limit) {
        std::unique_lock lock(mutex_);
        if (!given_.wait_for(lock, limit, [this] { return result_.has_value(); })) return std::nullopt;
        return std::move(result_);
    }
    // The answer if it has come by now; otherwise none is taken later.
    std::optional<Result> giveUp() {
        std::lock_guard lock(mutex_);
        if (result_) return std::move(result_);
        abandoned_ = true;
        return std::nullopt;
    }
    // The task has done everything it does, answered or not.
    void finish() {
        std::lock_guard lock(mutex_);
        finished_ = true;
    }
    bool isFinished() {
        std::lock_guard lock(mutex_);
        return finished_;
    }

  private:
    std::mutex mutex_;
    std::condition_variable given_;
    std::optional<Result> result_;
    bool finished_ = false;
    bool abandoned_ = false;
};

}  // namespace brantle::linux_capture
