/*
 * Turns a scenario into one-shot timers on a manual loop and, as each one fires, into a call on
 * the scripted platform, the loop or a hook. The constructor puts the initial desktop in place
 * first, so the first event already finds its applications and elements. Nothing plays until the
 * owner of the loop advances its clock. The timers hold a pointer to this object, which is why the
 * destructor cancels them.
 */
#include "Platform/Scripted/ScenarioRun.h"

#include <algorithm>

namespace brantle {

// Uses only setters that announce nothing, so observers already registered hear nothing of the
// initial desktop. Entries are added or replaced and none are removed, so a platform used before
// keeps its other applications and elements.
void applyInitialDesktop(const Scenario& scenario, ScriptedCapturePlatform& platform) {
    platform.setOwnProcess(scenario.self.pid, scenario.self.bundleID);
    platform.setAccessibilityTrusted(scenario.permissions.accessibility);
    platform.setInputMonitoringGranted(scenario.permissions.inputMonitoring);
    platform.setClipboardText(scenario.clipboard);
    for (const Application& app : scenario.apps) platform.addApplication(app);
    for (const auto& [id, element] : scenario.elements) platform.setElement(id, element);
}

ScenarioRun::ScenarioRun(const Scenario& scenario, ScriptedCapturePlatform& platform,
                         ManualMainLoop& loop, ScenarioHooks hooks)
    : platform_(platform), loop_(loop), hooks_(std::move(hooks)), endTime_(scenario.start) {
    applyInitialDesktop(scenario, platform);
    pending_.reserve(scenario.events.size());
    for (const ScenarioEvent& event : scenario.events) {
        const Instant due = scenario.start + event.at;
        const auto* sleep = std::get_if<scenario::Sleep>(&event.action);
        // A sleep counts to its end: one at 5 for 10 seconds moves endTime_ to start + 15, even
        // when another event is due at 12. With no events it stays at the start.
        endTime_ = std::max(endTime_, due + (sleep ? sleep->seconds : 0.0));
        // An event due before the loop's current time gets a delay of 0 instead of a negative one.
        // The action is copied into the timer, so the scenario need not outlive the constructor.
        const TimerID timer =
            loop.scheduleOnce(std::max(0.0, due - loop.now()), [this, action = event.action] {
                ++eventsRun_;
                run(action);
            });
        pending_.emplace_back(loop, timer);
        eventTimers_.insert(timer);
    }
}

ScenarioRun::~ScenarioRun() {
    cancelRemaining();
}

void ScenarioRun::cancelRemaining() {
    // Cancelling a timer that already ran does nothing.
    for (ScopedTimer& timer : pending_) timer.cancel();
}

void ScenarioRun::run(const scenario::Action& action) {
    using namespace scenario;
    std::visit(
        [this](const auto& event) {
            using Event = std::decay_t<decltype(event)>;
            if constexpr (std::is_same_v<Event, Front>) {
                platform_.setFrontmost(event.pid);
            } else if constexpr (std::is_same_v<Event, Focus>) {
                // A focus event without an element clears the focus of whichever application is
                // frontmost at that moment.
                if (event.element)
                    platform_.focus(*event.element);
                else
                    platform_.clearFocus();
            } else if constexpr (std::is_same_v<Event, Text>) {
                platform_.setText(event.element, event.value, event.marked);
            } else if constexpr (std::is_same_v<Event, Set>) {
                platform_.change(event.element, event.change);
            } else if constexpr (std::is_same_v<Event, Destroy>) {
                platform_.destroy(event.element);
            } else if constexpr (std::is_same_v<Event, Clipboard>) {
                platform_.setClipboardText(event.text);
            } else if constexpr (std::is_same_v<Event, KeyPress>) {
                platform_.pressKey(event.key);
            } else if constexpr (std::is_same_v<Event, Click>) {
                platform_.click(event.location);
            } else if constexpr (std::is_same_v<Event, Menu>) {
                platform_.postMenuNotification(event.notification, event.element);
            } else if constexpr (std::is_same_v<Event, SecureInput>) {
                platform_.setSecureInput(event.on);
            } else if constexpr (std::is_same_v<Event, Session>) {
                platform_.setSessionActive(event.active);
            } else if constexpr (std::is_same_v<Event, Accessibility>) {
                platform_.setAccessibilityTrusted(event.trusted);
            } else if constexpr (std::is_same_v<Event, InputMonitoring>) {
                platform_.setInputMonitoringGranted(event.granted);
            } else if constexpr (std::is_same_v<Event, Command>) {
                if (hooks_.onCommand) hooks_.onCommand(event.command);
            } else if constexpr (std::is_same_v<Event, FailWrites>) {
                if (hooks_.onFailWrites) hooks_.onFailWrites(event.fail);
            } else if constexpr (std::is_same_v<Event, Sleep>) {
                loop_.sleep(event.seconds, eventTimers_);
            } else if constexpr (std::is_same_v<Event, Quit>) {
                // The flag is set and the later events are cancelled before the hook runs, so
                // onQuit already sees quitRequested() as true, and the quit itself is counted in
                // eventsRun().
                quitRequested_ = true;
                cancelRemaining();
                if (hooks_.onQuit) hooks_.onQuit();
            }
        },
        action);
}

}  // namespace brantle
