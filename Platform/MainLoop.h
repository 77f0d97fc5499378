#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "Core/Instant.h"

namespace brantle {

using TimerID = std::uint64_t;

// The one thread the controller and the capture service run on, and their only view of time.
// The desktop program implements it on Qt's event loop; tests and the replay tool use a
// manual loop with a virtual clock.
class MainLoop {
public:
    virtual ~MainLoop() = default;

    // The current instant (seconds since 2001-01-01 UTC).
    virtual Instant now() const = 0;
    // The IANA identifier of the current time zone.
    virtual std::string currentTimeZoneID() const = 0;

    // Runs `action` once, `delay` seconds from now. Cancelling an unknown or finished timer
    // does nothing.
    virtual TimerID scheduleOnce(double delay, std::function<void()> action) = 0;
    // Runs `action` every `interval` seconds until cancelled.
    virtual TimerID scheduleRepeating(double interval, std::function<void()> action) = 0;
    virtual void cancel(TimerID timer) = 0;

    // Runs `action` on the loop's thread soon. The only member that may be called from any
    // thread.
    virtual void post(std::function<void()> action) = 0;
};

// Cancels its timer when it goes away or is replaced, so a timer never outlives its owner.
class ScopedTimer {
public:
    ScopedTimer() = default;
    ScopedTimer(MainLoop& loop, TimerID timer) : loop_(&loop), timer_(timer) {}
    ScopedTimer(ScopedTimer&& other) noexcept { *this = std::move(other); }
    ScopedTimer& operator=(ScopedTimer&& other) noexcept {
        if (this != &other) {
            cancel();
            loop_ = other.loop_;
            timer_ = other.timer_;
            other.loop_ = nullptr;
        }
        return *this;
    }
    ScopedTimer(const ScopedTimer&) = delete;
    ScopedTimer& operator=(const ScopedTimer&) = delete;
    ~ScopedTimer() { cancel(); }

    bool isActive() const { return loop_ != nullptr; }
    void cancel() {
        if (loop_) loop_->cancel(timer_);
        loop_ = nullptr;
    }

private:
    MainLoop* loop_ = nullptr;
    TimerID timer_ = 0;
};

}  // namespace brantle
