#pragma once

#include <functional>
#include <set>
#include <vector>

#include "Platform/MainLoop.h"
#include "Platform/Scripted/ManualMainLoop.h"
#include "Platform/Scripted/Scenario.h"
#include "Platform/Scripted/ScriptedCapturePlatform.h"

namespace brantle {

// What a scenario asks of the controller and the store; the replay tool fills these in.
struct ScenarioHooks {
    std::function<void(const ScenarioCommand&)> onCommand;
    std::function<void(bool fail)> onFailWrites;
    std::function<void()> onQuit;
};

// Sets up the scripted desktop of a scenario (applications, elements, this program's own
// process, permissions, clipboard) and schedules its events on the manual loop at start + at,
// so advancing the clock plays them, interleaved in time order with every other timer. A quit
// event cancels the events after it. Going away cancels what has not run yet.
//
// The loop should have been made with the scenario's start and time zone.
class ScenarioRun {
  public:
    ScenarioRun(const Scenario& scenario, ScriptedCapturePlatform& platform, ManualMainLoop& loop,
                ScenarioHooks hooks = {});
    ~ScenarioRun();
    ScenarioRun(const ScenarioRun&) = delete;
    ScenarioRun& operator=(const ScenarioRun&) = delete;

    // The time of the last event.
    Instant endTime() const { return endTime_; }
    bool quitRequested() const { return quitRequested_; }
    size_t eventsRun() const { return eventsRun_; }

  private:
    void run(const scenario::Action& action);
    void cancelRemaining();

    ScriptedCapturePlatform& platform_;
    ManualMainLoop& loop_;
    ScenarioHooks hooks_;
    std::vector<ScopedTimer> pending_;
    std::set<TimerID> eventTimers_;  // a sleep does not hold these back
    Instant endTime_;
    bool quitRequested_ = false;
    size_t eventsRun_ = 0;
};

// Puts the scenario's initial desktop into the platform without scheduling anything.
void applyInitialDesktop(const Scenario& scenario, ScriptedCapturePlatform& platform);

}  // namespace brantle
