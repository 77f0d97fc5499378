#pragma once

#include <QObject>

#include <unordered_map>

#include "Platform/MainLoop.h"

class QTimer;

namespace brantle {

// The main loop on Qt's event loop: timers are QTimers, posted actions queued invocations on
// the thread that created the loop.
class QtMainLoop final : public MainLoop {
public:
    QtMainLoop();
    ~QtMainLoop() override;

    Instant now() const override;
    std::string currentTimeZoneID() const override;
    TimerID scheduleOnce(double delay, std::function<void()> action) override;
    TimerID scheduleRepeating(double interval, std::function<void()> action) override;
    void cancel(TimerID timer) override;
    void post(std::function<void()> action) override;

private:
    TimerID schedule(double seconds, bool repeating, std::function<void()> action);

    QObject context_;
    std::unordered_map<TimerID, QTimer*> timers_;
    TimerID nextTimer_ = 1;
};

}  // namespace brantle
