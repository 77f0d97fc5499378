#include "ManualMainLoop.h"

#include <algorithm>

namespace brantle {

ManualMainLoop::ManualMainLoop(Instant start, std::string timeZoneID)
    : now_(start), timeZoneID_(std::move(timeZoneID)) {}

Instant ManualMainLoop::now() const { return now_; }

std::string ManualMainLoop::currentTimeZoneID() const { return timeZoneID_; }

void ManualMainLoop::setTimeZoneID(std::string timeZoneID) { timeZoneID_ = std::move(timeZoneID); }

TimerID ManualMainLoop::schedule(double delay, double interval, std::function<void()> action) {
    const TimerID id = nextSequence_++;
    const DueKey key{now_ + std::max(0.0, delay), id};
    queue_.emplace(key, id);
    timers_.emplace(id, std::make_pair(key, Timer{interval, now_, 0, std::move(action)}));
    return id;
}

TimerID ManualMainLoop::scheduleOnce(double delay, std::function<void()> action) {
    return schedule(delay, 0.0, std::move(action));
}

TimerID ManualMainLoop::scheduleRepeating(double interval, std::function<void()> action) {
    return schedule(interval, std::max(interval, 1e-6), std::move(action));
}

void ManualMainLoop::cancel(TimerID timer) {
    auto found = timers_.find(timer);
    if (found == timers_.end()) return;
    queue_.erase(found->second.first);
    timers_.erase(found);
}

void ManualMainLoop::post(std::function<void()> action) {
    std::lock_guard lock(postedMutex_);
    posted_.push_back(std::move(action));
}

size_t ManualMainLoop::runPosted() {
    size_t count = 0;
    for (;;) {
        std::vector<std::function<void()>> batch;
        {
            std::lock_guard lock(postedMutex_);
            batch.swap(posted_);
        }
        if (batch.empty()) return count;
        for (auto& action : batch) {
            action();
            ++count;
        }
    }
}

void ManualMainLoop::settle() {
    // Posted results may hand the background more work; settle until nothing moves.
    do {
        if (settleHook_) settleHook_();
    } while (runPosted() > 0);
}

void ManualMainLoop::sleep(double seconds, const std::set<TimerID>& keep) {
    settle();
    if (seconds <= 0) return;
    std::map<DueKey, TimerID> shifted;
    for (auto& [id, entry] : timers_) {
        if (!keep.contains(id)) {
            entry.first.first += seconds;
            entry.second.anchor += seconds;
        }
        shifted.emplace(entry.first, id);
    }
    queue_ = std::move(shifted);
    now_ += seconds;
}

void ManualMainLoop::advanceTo(Instant target) {
    settle();
    while (!queue_.empty() && queue_.begin()->first.first <= target) {
        const auto [key, id] = *queue_.begin();
        queue_.erase(queue_.begin());
        now_ = std::max(now_, key.first);
        auto found = timers_.find(id);
        // Copy the action: it may cancel or reschedule its own timer while it runs.
        std::function<void()> action = found->second.second.action;
        Timer& timer = found->second.second;
        if (timer.interval > 0) {
            // Multiplying rather than adding keeps repeats on exact multiples of the interval.
            ++timer.firings;
            const Instant due = timer.anchor + static_cast<double>(timer.firings + 1) * timer.interval;
            const DueKey next{due, nextSequence_++};
            found->second.first = next;
            queue_.emplace(next, id);
        } else {
            timers_.erase(found);
        }
        action();
        settle();
    }
    now_ = std::max(now_, target);
    settle();
}

}  // namespace brantle
