// Plays a scripted desktop session through the real capture service, controller and store on
// a virtual clock, so the same scenario always writes the same daily files and prints the same
// lines.
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>

#include "Commands.h"
#include "Platform/Controller/ExclusionList.h"
#include "Platform/Controller/FakeDesktopServices.h"
#include "Platform/Controller/RecorderController.h"
#include "Platform/Scripted/ManualMainLoop.h"
#include "Platform/Scripted/ScenarioReader.h"
#include "Platform/Scripted/ScenarioRun.h"

namespace brantle::cli {

const Command kReplayCommand{
    "replay", "run a scripted desktop session into a data directory",
    "usage: brantle-cli replay SCENARIO [--data-directory DIR]\n"
    "\n"
    "Runs the scenario (see docs/scenarios.md) through Brantle's capture service, controller\n"
    "and record store on a virtual clock, writing the daily files into DIR/Daily. Prints one\n"
    "line per change of the recording status, \"SECONDS STATUS\", and at the end \"quit: saved\"\n"
    "or \"quit: refused, N unsaved\". With \"--capture-diagnostics\" among the scenario's\n"
    "arguments the capture trace goes to standard error.\n"
    "Exit status: 0 after a saved quit, 3 after a refused one, 2 for a scenario that cannot be\n"
    "read.\n",
    runReplay};

namespace {

// Makes writes of files really fail, the way a full disk would: a file-size limit of zero
// bytes for the whole process, with the signal that would end the process ignored.
class WriteFailureSwitch {
public:
    WriteFailureSwitch() {
        ::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &original_);
    }
    ~WriteFailureSwitch() { ::setrlimit(RLIMIT_FSIZE, &original_); }

    void setFailing(bool failing) {
        failing_ = failing;
        apply(failing);
    }
    // Runs `action` with writes working (for our own output), then restores the switch.
    template <typename Action>
    void whileWorking(Action action) {
        if (failing_) apply(false);
        action();
        if (failing_) apply(true);
    }

private:
    void apply(bool failing) {
        rlimit limit = original_;
        if (failing) limit.rlim_cur = 0;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }

    rlimit original_{};
    bool failing_ = false;
};

// Standard output and error, held back until the store's worker is idle, so that lifting the
// write failure for our own output never lets a daily file through.
class HeldOutput {
public:
    explicit HeldOutput(WriteFailureSwitch& writes) : writes_(writes) {}
    ~HeldOutput() { flush(); }

    void out(std::string line) { out_ += line; }
    void err(std::string_view line) { err_ += line; }
    void flush() {
        writes_.whileWorking([this] {
            std::fwrite(out_.data(), 1, out_.size(), stdout);
            std::fflush(stdout);
            std::fwrite(err_.data(), 1, err_.size(), stderr);
            std::fflush(stderr);
        });
        out_.clear();
        err_.clear();
    }

private:
    WriteFailureSwitch& writes_;
    std::string out_;
    std::string err_;
};

void runCommand(RecorderController& controller, const ScenarioCommand& command) {
    switch (command.kind) {
        case ScenarioCommand::Kind::togglePause: controller.togglePause(); break;
        case ScenarioCommand::Kind::excludeCurrentApp: controller.excludeCurrentApp(); break;
        case ScenarioCommand::Kind::retrySave: controller.retrySave(); break;
        case ScenarioCommand::Kind::removeExclusion: controller.removeExclusion(command.bundleID); break;
        case ScenarioCommand::Kind::pauseQuarterHour: controller.pauseFor(PauseLength::quarterHour); break;
        case ScenarioCommand::Kind::pauseHour: controller.pauseFor(PauseLength::hour); break;
        case ScenarioCommand::Kind::pauseUntilTomorrow: controller.pauseFor(PauseLength::untilTomorrow); break;
    }
}

FakeDesktopServices desktopFor(const Scenario& scenario, ScriptedCapturePlatform& platform) {
    FakeDesktopServices desktop;
    desktop.bools["setupCompleted"] = scenario.settings.setupCompleted;
    desktop.bools["recordingConsentConfirmed"] = scenario.settings.recordingConsentConfirmed;
    desktop.bools["recordingPaused"] = scenario.settings.recordingPaused;
    if (scenario.settings.recordingPausedUntil) {
        desktop.data["recordingPausedUntil"] = iso8601UTC(*scenario.settings.recordingPausedUntil);
    }
    if (!scenario.settings.excludedApps.empty()) {
        desktop.data["excludedApps"] = encodeExclusions(scenario.settings.excludedApps);
    }
    // The controller's permission checks and the capture service's see the same desktop.
    desktop.accessibilityProvider = [&platform] { return platform.isAccessibilityTrusted(); };
    desktop.inputMonitoringProvider = [&platform] { return platform.isInputMonitoringGranted(); };
    desktop.ownID = scenario.self.bundleID;
    return desktop;
}

std::string secondsText(double seconds) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.2f", std::round(seconds * 100.0) / 100.0 + 0.0);
    return buffer;
}

}  // namespace

int runReplay(const CommandContext& context, Arguments& arguments) {
    const auto directory = arguments.option("--data-directory");
    const auto path = arguments.positional();
    arguments.expectNothingElse();
    if (!path) throw UsageError("replay needs a SCENARIO file");
    const std::filesystem::path dataDirectory = directory ? std::filesystem::path(*directory) : context.dataDirectory;

    auto scenario = readScenarioFile(*path);
    if (!scenario) throw UsageError(scenario.error().message);

    WriteFailureSwitch writes;
    HeldOutput output(writes);
    ManualMainLoop loop(scenario->start, scenario->timeZone);
    ScriptedCapturePlatform platform;
    FakeDesktopServices desktop = desktopFor(*scenario, platform);

    std::vector<std::string> controllerArguments{"brantle"};
    controllerArguments.insert(controllerArguments.end(), scenario->arguments.begin(), scenario->arguments.end());
    RecorderController controller(controllerArguments, dataDirectory,
                                  {loop, desktop, platform, [&output](std::string_view line) { output.err(line); }});
    controller.onChange = [&](ControllerProperty property) {
        if (property == ControllerProperty::status) {
            output.out(secondsText(loop.now() - scenario->start) + " " + controller.status() + "\n");
        }
    };
    // The clock never moves while the store's worker is busy, and output is written only then.
    loop.setSettleHook([&] {
        controller.waitForStorage();
        output.flush();
    });

    std::optional<bool> quitResult;
    auto requestQuit = [&] {
        if (quitResult) return;
        controller.shutdown([&](bool saved) { quitResult = saved; });
    };
    ScenarioRun run(*scenario, platform, loop,
                    ScenarioHooks{[&](const ScenarioCommand& command) { runCommand(controller, command); },
                                  [&](bool fail) {
                                      controller.waitForStorage();
                                      writes.setFailing(fail);
                                  },
                                  requestQuit});
    controller.start();
    loop.advanceTo(run.endTime());
    if (!run.quitRequested()) {
        loop.advanceBy(60.0);
        requestQuit();
    }
    while (!quitResult) loop.advanceBy(0.0);

    writes.setFailing(false);
    if (*quitResult) {
        output.out("quit: saved\n");
    } else {
        output.out("quit: refused, " + std::to_string(controller.unsavedCount()) + " unsaved\n");
    }
    output.flush();
    return *quitResult ? kSuccess : kQuitRefused;
}

}  // namespace brantle::cli
