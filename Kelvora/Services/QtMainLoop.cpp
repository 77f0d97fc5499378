#include "Kelvora/Services/QtMainLoop.h"

#include <QTimer>

#include <chrono>
#include <cmath>

#include "Core/TimeZones.h"

namespace brantle {

QtMainLoop::QtMainLoop() = default;

QtMainLoop::~QtMainLoop() {
    for (auto& [id, timer] : timers_) delete timer;
}

Instant QtMainLoop::now() const {
    const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
    return std::chrono::duration<double>(sinceEpoch).count() - kReferenceDateUnixSeconds;
}

std::string QtMainLoop::currentTimeZoneID() const { return brantle::currentTimeZoneID(); }

TimerID QtMainLoop::scheduleOnce(double delay, std::function<void()> action) {
    return schedule(delay, false, std::move(action));
}

TimerID QtMainLoop::scheduleRepeating(double interval, std::function<void()> action) {
    return schedule(interval, true, std::move(action));
}

TimerID QtMainLoop::schedule(double seconds, bool repeating, std::function<void()> action) {
    const TimerID id = nextTimer_++;
    auto* timer = new QTimer(&context_);
    timer->setTimerType(Qt::PreciseTimer);
    timer->setSingleShot(!repeating);
    timer->setInterval(static_cast<int>(std::lround(std::max(0.0, seconds) * 1000.0)));
    QObject::connect(timer, &QTimer::timeout, &context_, [this, id, repeating, action = std::move(action)] {
        if (!repeating) {
            // Forget the timer before running, so the action may schedule or cancel freely.
            const auto found = timers_.find(id);
            if (found == timers_.end()) return;
            found->second->deleteLater();
            timers_.erase(found);
            action();
            return;
        }
        // Keep a copy: the action may cancel its own timer, destroying this closure's owner.
        const std::function<void()> keep = action;
        keep();
    });
    timers_.emplace(id, timer);
    timer->start();
    return id;
}

void QtMainLoop::cancel(TimerID timer) {
    const auto found = timers_.find(timer);
    if (found == timers_.end()) return;
    found->second->stop();
    found->second->deleteLater();
    timers_.erase(found);
}

void QtMainLoop::post(std::function<void()> action) {
    QMetaObject::invokeMethod(&context_, std::move(action), Qt::QueuedConnection);
}

}  // namespace brantle
