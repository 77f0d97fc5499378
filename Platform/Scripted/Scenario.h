#pragma once

#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "Core/InputRecord.h"
#include "Platform/Capture/CaptureTypes.h"
#include "Platform/Scripted/ScriptedCapturePlatform.h"

namespace brantle {

// A scripted desktop session as read from a scenario file: the initial desktop, the settings
// and arguments the controller starts with, and events at virtual times.

struct ScenarioSettings {
    bool setupCompleted = true;
    bool recordingConsentConfirmed = true;
    bool recordingPaused = false;
    std::optional<Instant> recordingPausedUntil;  // the end of a pause for a while
    std::vector<AppIdentity> excludedApps;
};

struct ScenarioPermissions {
    bool accessibility = true;
    bool inputMonitoring = true;
};

struct ScenarioSelf {
    ProcessID pid = 1;
    std::string bundleID = "org.brantle.Brantle";
};

// A controller command, as the menu or a window would call it.
struct ScenarioCommand {
    enum class Kind {
        togglePause,
        excludeCurrentApp,
        retrySave,
        removeExclusion,
        pauseQuarterHour,
        pauseHour,
        pauseUntilTomorrow,
    };
    Kind kind = Kind::togglePause;
    std::string bundleID;  // removeExclusion only

    friend bool operator==(const ScenarioCommand&, const ScenarioCommand&) = default;
};

namespace scenario {

struct Front {
    std::optional<ProcessID> pid;
};
struct Focus {
    std::optional<std::string> element;  // none: the frontmost application focuses nothing
};
struct Text {
    std::string element;
    std::u16string value;
    std::optional<UTF16Range> marked;
};
struct Set {
    std::string element;
    ElementChange change;
};
struct Destroy {
    std::string element;
};
struct Clipboard {
    std::optional<std::u16string> text;
};
struct KeyPress {
    std::string name;
    KeyDown key;
};
struct Click {
    Point location;
};
struct Menu {
    Notification notification;  // menuOpened, menuItemSelected or menuClosed
    std::string element;
};
struct SecureInput {
    bool on;
};
struct Session {
    bool active;
};
struct Accessibility {
    bool trusted;
};
struct InputMonitoring {
    bool granted;
};
struct Command {
    ScenarioCommand command;
};
struct FailWrites {
    bool fail;
};
struct Quit {};
// The machine sleeps: the clock goes on, the program's timers stand still.
struct Sleep {
    double seconds;
};

using Action =
    std::variant<Front, Focus, Text, Set, Destroy, Clipboard, KeyPress, Click, Menu, SecureInput,
                 Session, Accessibility, InputMonitoring, Command, FailWrites, Quit, Sleep>;

}  // namespace scenario

struct ScenarioEvent {
    double at = 0;  // seconds after the start
    scenario::Action action;
};

struct Scenario {
    // 2024-01-01T00:00:00Z
    static constexpr Instant kDefaultStart = 725760000.0;

    std::string timeZone = "UTC";
    Instant start = kDefaultStart;
    std::vector<std::string> arguments;
    ScenarioSettings settings;
    ScenarioPermissions permissions;
    std::optional<std::u16string> clipboard;
    ScenarioSelf self;
    std::vector<Application> apps;
    std::vector<std::pair<std::string, ScriptedElement>> elements;
    std::vector<ScenarioEvent> events;
};

}  // namespace brantle
