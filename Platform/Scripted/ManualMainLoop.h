#pragma once

#include <map>
#include <mutex>
#include <set>
#include <vector>

#include "Platform/MainLoop.h"

namespace brantle {

// A main loop with a virtual clock. Nothing happens until the clock is advanced: then every
// timer due by the new time runs in time order (timers due at the same instant in the order
// they were scheduled), with the clock set to each timer's due time while it runs, and posted
// actions run before each timer and at the end. An hour of typing replays in milliseconds,
// the same every time.
class ManualMainLoop final : public MainLoop {
public:
    explicit ManualMainLoop(Instant start, std::string timeZoneID = "UTC");

    Instant now() const override;
    std::string currentTimeZoneID() const override;
    TimerID scheduleOnce(double delay, std::function<void()> action) override;
    TimerID scheduleRepeating(double interval, std::function<void()> action) override;
    void cancel(TimerID timer) override;
    void post(std::function<void()> action) override;

    void setTimeZoneID(std::string timeZoneID);
    // Moves the clock forward (never back), running what falls due on the way.
    void advanceTo(Instant target);
    void advanceBy(double seconds) { advanceTo(now() + seconds); }
    // The machine sleeps: the clock moves forward while timers stand still, so each runs that
    // much later than it was due, as timers on a monotonic clock do after a suspend.
    // Timers in `keep` stay due when they were: events of the world outside the machine.
    void sleep(double seconds, const std::set<TimerID>& keep = {});
    // Runs posted actions (and any they post in turn) until none are left. Returns how many ran.
    size_t runPosted();
    // Called before every step of the clock, so background work that will post its result can
    // be waited for first (the replay tool waits for the store's worker here).
    void setSettleHook(std::function<void()> hook) { settleHook_ = std::move(hook); }
    size_t pendingTimerCount() const { return timers_.size(); }

private:
    struct Timer {
        double interval;  // 0 for one-shot timers
        Instant anchor;   // when it was scheduled; repeats fall due at anchor + n * interval
        std::uint64_t firings;
        std::function<void()> action;
    };
    using DueKey = std::pair<Instant, std::uint64_t>;  // due time, then scheduling order

    TimerID schedule(double delay, double interval, std::function<void()> action);
    void settle();

    Instant now_;
    std::string timeZoneID_;
    std::uint64_t nextSequence_ = 1;
    std::map<DueKey, TimerID> queue_;
    std::map<TimerID, std::pair<DueKey, Timer>> timers_;
    std::function<void()> settleHook_;

    mutable std::mutex postedMutex_;
    std::vector<std::function<void()>> posted_;
};

}  // namespace brantle
