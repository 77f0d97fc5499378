#pragma once

#include <functional>
#include <map>
#include <memory>

#include "Platform/MainLoop.h"

namespace brantle {

// The main-loop interface on GLib's default main context, for test tools that run the Linux
// capture backend without the desktop program.
class GLibMainLoop final : public MainLoop {
  public:
    GLibMainLoop();
    ~GLibMainLoop() override;
    GLibMainLoop(const GLibMainLoop&) = delete;
    GLibMainLoop& operator=(const GLibMainLoop&) = delete;

    Instant now() const override;
    std::string currentTimeZoneID() const override;
    TimerID scheduleOnce(double delay, std::function<void()> action) override;
    TimerID scheduleRepeating(double interval, std::function<void()> action) override;
    void cancel(TimerID timer) override;
    void post(std::function<void()> action) override;

    // Runs until quit() is called.
    void run();
    void quit();

  private:
    struct Timer;
    TimerID schedule(double delay, bool repeating, std::function<void()> action);
    static int fire(void* timer);

    struct Loop;
    std::unique_ptr<Loop> loop_;
    TimerID nextTimer_ = 1;
    std::map<TimerID, std::unique_ptr<Timer>> timers_;
};

}  // namespace brantle
