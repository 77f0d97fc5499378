#include "tests/linux/GLibMainLoop.h"

#include <cstdlib>

#include <glib.h>

namespace brantle {

struct GLibMainLoop::Loop {
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    ~Loop() { g_main_loop_unref(loop); }
};

struct GLibMainLoop::Timer {
    GLibMainLoop* owner = nullptr;
    TimerID id = 0;
    bool repeating = false;
    unsigned source = 0;
    std::function<void()> action;
};

GLibMainLoop::GLibMainLoop() : loop_(std::make_unique<Loop>()) {}

GLibMainLoop::~GLibMainLoop() {
    for (auto& [id, timer] : timers_) g_source_remove(timer->source);
}

Instant GLibMainLoop::now() const {
    return static_cast<double>(g_get_real_time()) / 1e6 - kReferenceDateUnixSeconds;
}

std::string GLibMainLoop::currentTimeZoneID() const {
    const char* zone = std::getenv("TZ");
    return zone && *zone ? zone : "UTC";
}

TimerID GLibMainLoop::schedule(double delay, bool repeating, std::function<void()> action) {
    const TimerID id = nextTimer_++;
    auto timer = std::make_unique<Timer>();
    timer->owner = this;
    timer->id = id;
    timer->repeating = repeating;
    timer->action = std::move(action);
    const auto milliseconds = static_cast<unsigned>(delay > 0 ? delay * 1000.0 : 0.0);
    timer->source = g_timeout_add(milliseconds, &GLibMainLoop::fire, timer.get());
    timers_.emplace(id, std::move(timer));
    return id;
}

int GLibMainLoop::fire(void* data) {
    auto* timer = static_cast<Timer*>(data);
    GLibMainLoop* owner = timer->owner;
    const TimerID id = timer->id;
    const bool repeating = timer->repeating;
    // The action may cancel this very timer; run a copy.
    const std::function<void()> action = timer->action;
    if (!repeating) owner->timers_.erase(id);
    action();
    if (!repeating) return G_SOURCE_REMOVE;
    return owner->timers_.contains(id) ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
}

TimerID GLibMainLoop::scheduleOnce(double delay, std::function<void()> action) {
    return schedule(delay, false, std::move(action));
}

TimerID GLibMainLoop::scheduleRepeating(double interval, std::function<void()> action) {
    return schedule(interval, true, std::move(action));
}

void GLibMainLoop::cancel(TimerID id) {
    const auto timer = timers_.find(id);
    if (timer == timers_.end()) return;
    // A repeating timer cancelled from its own action is removed by its return value.
    if (g_main_current_source() == nullptr ||
        g_source_get_id(g_main_current_source()) != timer->second->source) {
        g_source_remove(timer->second->source);
    }
    timers_.erase(timer);
}

void GLibMainLoop::post(std::function<void()> action) {
    auto* posted = new std::function<void()>(std::move(action));
    g_idle_add_full(
        G_PRIORITY_DEFAULT_IDLE,
        [](void* data) -> int {
            (*static_cast<std::function<void()>*>(data))();
            return G_SOURCE_REMOVE;
        },
        posted, [](void* data) { delete static_cast<std::function<void()>*>(data); });
}

void GLibMainLoop::run() {
    g_main_loop_run(loop_->loop);
}

void GLibMainLoop::quit() {
    g_main_loop_quit(loop_->loop);
}

}  // namespace brantle
