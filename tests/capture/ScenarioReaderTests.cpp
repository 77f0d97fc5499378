/*
 * Checks the way from scenario JSON to a played run. The reader tests compare parsed values, or
 * the exact error text when the input is refused. The run tests start a manual loop at the
 * scenario's start time, attach a ScenarioRun before advancing, and collect what comes out through
 * hooks. The last test joins the whole chain: a scenario file drives the scripted platform,
 * CaptureService watches that platform, and its callbacks fill the lists that are compared at the
 * end.
 */
#include <filesystem>

#include "CaptureTestSupport.h"
#include "Platform/Capture/CaptureStatus.h"
#include "Platform/Scripted/ScenarioReader.h"
#include "Platform/Scripted/ScenarioRun.h"

namespace brantle::testing {
namespace {

// The folder comes from a macro that must be defined when this code is compiled. It is joined to
// file names with a leading slash.
const std::string kScenarios = BRANTLE_CAPTURE_SCENARIOS;

// For scenarios that must be valid. A parse error becomes an exception carrying the message, which
// GoogleTest reports as a failure of the calling test; tests that expect an error call
// parseScenario themselves.
Scenario parsed(std::string_view json) {
    auto scenario = parseScenario(json, "test.json");
    if (!scenario) throw std::runtime_error(scenario.error().message);
    return std::move(scenario).value();
}

TEST(ScenarioReader, DefaultsApplyToAMinimalScenario) {
    // The list of events is the one member a scenario cannot leave out, though it may be empty;
    // leaving it out is one of the malformed cases below.
    const Scenario scenario = parsed(R"({"events": []})");
    EXPECT_EQ(scenario.timeZone, "UTC");
    EXPECT_EQ(scenario.start, kStart);
    EXPECT_TRUE(scenario.arguments.empty());
    EXPECT_TRUE(scenario.settings.setupCompleted);
    EXPECT_TRUE(scenario.settings.recordingConsentConfirmed);
    EXPECT_FALSE(scenario.settings.recordingPaused);
    EXPECT_TRUE(scenario.permissions.accessibility);
    EXPECT_TRUE(scenario.permissions.inputMonitoring);
    // No clipboard member means an empty optional, which is different from a clipboard that holds
    // an empty string.
    EXPECT_FALSE(scenario.clipboard);
    EXPECT_EQ(scenario.self.pid, 1);
    EXPECT_EQ(scenario.self.bundleID, "org.brantle.Brantle");
}

TEST(ScenarioReader, EveryMemberIsRead) {
    const Scenario scenario = parsed(R"({
      "timeZone": "Europe/London", "start": "2024-06-01T12:00:00.5+02:00",
      "arguments": ["--demo"],
      "settings": {"recordingPaused": true, "excludedApps": [{"name": "Mail", "bundleID": "org.mail"}]},
      "permissions": {"inputMonitoring": false}, "clipboard": "clip",
      "self": {"pid": 7, "bundleID": "org.me"},
      "apps": [{"pid": 9, "bundleID": null, "name": "Nine", "regular": false, "bundlePath": "/usr/bin/nine"}],
      "elements": {
        "f": {"pid": 9, "role": "AXTextField", "subrole": "AXSecureTextField", "text": "hi",
              "readable": false, "marked": [0, 1], "enabled": true, "editable": false,
              "title": "T", "frame": [1, 2, 3, 4], "children": ["g"], "parent": "g"},
        "g": {"pid": 9, "role": "AXGroup"}
      },
      "events": [
        {"at": 0, "front": 9}, {"at": 0, "front": null}, {"at": 0.5, "focus": "f"}, {"at": 1, "focus": null},
        {"at": 1, "text": {"element": "f", "value": "hey", "marked": [1, 2]}},
        {"at": 1, "set": {"element": "f", "subrole": "AXSearchField", "readable": true, "frame": [0, 0, 1, 1]}},
        {"at": 1, "clipboard": null}, {"at": 1, "key": "cmd+shift+v"}, {"at": 1, "click": [3, 4]},
        {"at": 1, "menu": {"selected": "g"}}, {"at": 1, "secureInput": true}, {"at": 1, "session": false},
        {"at": 1, "accessibility": false}, {"at": 1, "inputMonitoring": true},
        {"at": 1, "command": {"removeExclusion": "org.mail"}}, {"at": 1, "failWrites": true},
        {"at": 1, "destroy": "f"}, {"at": 2, "quit": true}
      ]})");
    EXPECT_EQ(scenario.timeZone, "Europe/London");
    // 12:00:00.5 at +02:00 is 10:00:00.5 in UTC. From 1 January to 1 June 2024 are 31 + 29 + 31 +
    // 30 + 31 = 152 days, the leap day included, and kStart is midnight UTC on 1 January. The
    // fraction of a second is kept.
    EXPECT_EQ(scenario.start, kStart + 152 * 86400.0 + 10 * 3600.0 + 0.5);
    EXPECT_EQ(scenario.arguments, std::vector<std::string>{"--demo"});
    EXPECT_TRUE(scenario.settings.recordingPaused);
    EXPECT_EQ(scenario.settings.excludedApps, (std::vector<AppIdentity>{{"Mail", "org.mail"}}));
    EXPECT_FALSE(scenario.permissions.inputMonitoring);
    EXPECT_EQ(scenario.clipboard, u"clip");
    EXPECT_EQ(scenario.self.pid, 7);
    ASSERT_EQ(scenario.apps.size(), 1u);
    // A null bundle identifier is accepted and becomes an absent one, so an application without an
    // identifier can be described.
    EXPECT_EQ(scenario.apps[0], (Application{9, std::nullopt, "Nine", "/usr/bin/nine", false}));

    // The elements keep the order of the file, so index 0 is "f" and its second half is the
    // element itself. "f" names "g" as child and parent before "g" appears, so references may
    // point forward.
    ASSERT_EQ(scenario.elements.size(), 2u);
    const ScriptedElement& f = scenario.elements[0].second;
    EXPECT_EQ(f.role, Role::textField);
    EXPECT_EQ(f.subrole, Subrole::secureTextField);
    EXPECT_EQ(f.text, u"hi");
    EXPECT_FALSE(f.readable);
    EXPECT_EQ(f.marked, (UTF16Range{0, 1}));
    EXPECT_EQ(f.editable, false);
    // The frame is given as x, y, width and height, so the height is the fourth number.
    EXPECT_EQ(f.frame->size.height, 4);
    EXPECT_EQ(f.parent, "g");

    // The indexes below follow the order in the JSON, counted from 0: text is 4, key 7, menu 9,
    // command 14 and quit 17. Several events share a time, which is allowed; only going back in
    // time is refused.
    ASSERT_EQ(scenario.events.size(), 18u);
    // std::get throws if the action holds another kind of event, so this also checks that the
    // member "text" was turned into the right type.
    const auto& text = std::get<scenario::Text>(scenario.events[4].action);
    EXPECT_EQ(text.value, u"hey");
    EXPECT_EQ(text.marked, (UTF16Range{1, 2}));
    const auto& key = std::get<scenario::KeyPress>(scenario.events[7].action).key;
    EXPECT_EQ(key.key, Key::v);
    // The name "cmd" sets the control modifier. The paste tests rely on this when they press
    // "cmd+v" to mean Ctrl+V.
    EXPECT_TRUE(key.modifiers.control);
    EXPECT_TRUE(key.modifiers.shift);
    EXPECT_FALSE(key.modifiers.alt);
    EXPECT_EQ(std::get<scenario::Menu>(scenario.events[9].action).notification,
              Notification::menuItemSelected);
    EXPECT_EQ(std::get<scenario::Command>(scenario.events[14].action).command,
              (ScenarioCommand{ScenarioCommand::Kind::removeExclusion, "org.mail"}));
    EXPECT_TRUE(std::holds_alternative<scenario::Quit>(scenario.events[17].action));
}

// The name identifies the case in the test list and must therefore consist of characters
// GoogleTest allows; the message is the complete expected text, not a part of it.
struct MalformedCase {
    std::string name;
    std::string json;
    std::string message;

    friend std::ostream& operator<<(std::ostream& out, const MalformedCase& c) {
        return out << c.name;
    }
};

class MalformedScenarioTest : public ::testing::TestWithParam<MalformedCase> {};

TEST_P(MalformedScenarioTest, IsRefusedNamingTheFileAndThePlaceAtFault) {
    const auto result = parseScenario(GetParam().json, "bad.json");
    // An assertion rather than an expectation: the error may be asked for only when the result
    // holds no value, so the test has to stop here if the scenario was accepted.
    ASSERT_FALSE(result.hasValue());
    EXPECT_EQ(result.error().message, GetParam().message);
}

// Fragments without outer braces, to be joined with "{" and the events into one object. They give
// the event cases an application or a field to refer to, so that the fault lies in the event and
// not in a missing element.
const std::string kApp = R"("apps": [{"pid": 5, "bundleID": "a"}])";
const std::string kField = R"("elements": {"f": {"pid": 5, "role": "AXTextField"}})";

// A message is built from the file name, the place and the reason, with list positions counted
// from 0. Two cases carry sums: a time of 1.5 after 2 goes back, and a sleep of 60 s begun at 10
// lasts until 70, so an event at 69.5 falls inside it. When several things could be wrong, the
// expected text fixes which one is reported, so a reworded message has to be changed here as well.
INSTANTIATE_TEST_SUITE_P(
    Cases, MalformedScenarioTest,
    ::testing::Values(
        MalformedCase{"NotAnObject", "[]", "bad.json: top level: expected an object"},
        MalformedCase{"NoEvents", "{}", "bad.json: events: missing (every scenario has events)"},
        MalformedCase{"UnknownMember", R"({"events": [], "evnts": []})",
                      "bad.json: top level: unknown member \"evnts\" (expected timeZone, start, "
                      "arguments, settings, permissions, clipboard, self, apps, elements, events)"},
        MalformedCase{"BadTimeZone", R"({"timeZone": "Mars/Olympus", "events": []})",
                      "bad.json: timeZone: unknown time zone \"Mars/Olympus\""},
        MalformedCase{
            "StartWithoutOffset", R"({"start": "2024-01-01T00:00:00", "events": []})",
            "bad.json: start: \"2024-01-01T00:00:00\" is not an ISO 8601 date-time with an offset"},
        MalformedCase{"ImpossibleDate", R"({"start": "2024-02-30T00:00:00Z", "events": []})",
                      "bad.json: start: \"2024-02-30T00:00:00Z\" is not an ISO 8601 date-time with "
                      "an offset"},
        MalformedCase{"ArgumentNotAString", R"({"arguments": ["--demo", 3], "events": []})",
                      "bad.json: arguments[1]: expected a string"},
        MalformedCase{
            "ExcludedAppWithoutName",
            R"({"settings": {"excludedApps": [{"bundleID": "x"}]}, "events": []})",
            "bad.json: settings.excludedApps[0]: expected both \"name\" and \"bundleID\""},
        MalformedCase{"DuplicatePID", R"({"apps": [{"pid": 5}, {"pid": 5}], "events": []})",
                      "bad.json: apps[1].pid: another application has pid 5"},
        MalformedCase{"FractionalPID", R"({"apps": [{"pid": 5.5}], "events": []})",
                      "bad.json: apps[0].pid: expected a whole number"},
        MalformedCase{"UnknownRole",
                      R"({"elements": {"f": {"pid": 5, "role": "AXBogus"}}, "events": []})",
                      "bad.json: elements[\"f\"].role: unknown role \"AXBogus\""},
        MalformedCase{"ElementWithoutRole", R"({"elements": {"f": {"pid": 5}}, "events": []})",
                      "bad.json: elements[\"f\"]: missing \"role\""},
        MalformedCase{
            "UnknownParent",
            R"({"elements": {"f": {"pid": 5, "role": "AXGroup", "parent": "p"}}, "events": []})",
            "bad.json: elements[\"f\"].parent: no element \"p\" in elements"},
        MalformedCase{
            "BadMarked",
            R"({"elements": {"f": {"pid": 5, "role": "AXGroup", "marked": [1]}}, "events": []})",
            "bad.json: elements[\"f\"].marked: expected [location, length] in UTF-16 units"},
        MalformedCase{"EventWithoutTime", R"({"events": [{"key": "v"}]})",
                      "bad.json: events[0]: missing \"at\""},
        MalformedCase{"TimeGoingBack",
                      R"({"events": [{"at": 2, "key": "v"}, {"at": 1.5, "key": "v"}]})",
                      "bad.json: events[1].at: 1.5 is earlier than the event before it (2)"},
        MalformedCase{"NoEvent", R"({"events": [{"at": 1}]})",
                      "bad.json: events[0]: no event (expected one of front, focus, text, set, "
                      "destroy, clipboard, key, click, menu, secureInput, session, accessibility, "
                      "inputMonitoring, command, failWrites, quit, sleep)"},
        MalformedCase{"TwoEvents", R"({"events": [{"at": 1, "key": "v", "click": [1, 2]}]})",
                      "bad.json: events[0]: more than one event: click, key"},
        MalformedCase{"UnknownApplication", R"({"events": [{"at": 1, "front": 5}]})",
                      "bad.json: events[0].front: no application with pid 5 in apps"},
        MalformedCase{"UnknownElement", "{" + kApp + R"(, "events": [{"at": 1, "focus": "f"}]})",
                      "bad.json: events[0].focus: no element \"f\" in elements"},
        MalformedCase{
            "DestroyedElement",
            "{" + kField +
                R"(, "events": [{"at": 1, "destroy": "f"}, {"at": 2, "text": {"element": "f", "value": "x"}}]})",
            "bad.json: events[1].text.element: element \"f\" was destroyed by events[0]"},
        MalformedCase{"TextWithoutValue",
                      "{" + kField + R"(, "events": [{"at": 1, "text": {"element": "f"}}]})",
                      "bad.json: events[0].text: expected \"element\" and \"value\""},
        MalformedCase{
            "SetOfUnknownAttribute",
            "{" + kField + R"(, "events": [{"at": 1, "set": {"element": "f", "text": "x"}}]})",
            "bad.json: events[0].set: unknown member \"text\" (expected element, role, "
            "subrole, enabled, editable, title, readable, frame)"},
        MalformedCase{"SetOfNothing",
                      "{" + kField + R"(, "events": [{"at": 1, "set": {"element": "f"}}]})",
                      "bad.json: events[0].set: no attribute to change"},
        MalformedCase{"ClickOfOneNumber", R"({"events": [{"at": 1, "click": [1]}]})",
                      "bad.json: events[0].click: expected [x, y]"},
        MalformedCase{
            "MenuOfTwoKinds",
            "{" + kField + R"(, "events": [{"at": 1, "menu": {"opened": "f", "closed": "f"}}]})",
            "bad.json: events[0].menu: expected exactly one of opened, selected, closed"},
        MalformedCase{
            "UnknownCommand", R"({"events": [{"at": 1, "command": "pause"}]})",
            "bad.json: events[0].command: unknown command \"pause\" (expected togglePause, "
            "pauseQuarterHour, pauseHour, pauseUntilTomorrow, excludeCurrentApp, retrySave or "
            "{\"removeExclusion\": bundle id})"},
        MalformedCase{"SleepNotPositive", R"({"events": [{"at": 1, "sleep": 0}]})",
                      "bad.json: events[0].sleep: expected a positive number of seconds"},
        MalformedCase{"EventDuringSleep", R"({"events": [{"at": 10, "sleep": 60}, {"at": 69.5, "quit": true}]})",
                      "bad.json: events[1].at: 69.5 falls in the sleep of events[0] (until 70)"},
        MalformedCase{"PauseEndWithoutOffset",
                      R"({"settings": {"recordingPausedUntil": "2024-01-01T10:00:00"}, "events": []})",
                      "bad.json: settings.recordingPausedUntil: \"2024-01-01T10:00:00\" is not an ISO "
                      "8601 date-time with an offset"},
        MalformedCase{"QuitFalse", R"({"events": [{"at": 1, "quit": false}]})",
                      "bad.json: events[0].quit: expected true"},
        MalformedCase{"SessionNotABool", R"({"events": [{"at": 1, "session": "off"}]})",
                      "bad.json: events[0].session: expected true or false"}),
    [](const auto& test) { return test.param.name; });

TEST(ScenarioReader, BrokenJSONAndMissingFilesAreNamed) {
    const auto broken = parseScenario("{\"events\": [", "broken.json");
    ASSERT_FALSE(broken.hasValue());
    // Only the beginning is compared, so the details after the prefix may vary. They are printed
    // if the check fails.
    EXPECT_TRUE(broken.error().message.starts_with("broken.json: not valid JSON: "))
        << broken.error().message;

    // A file that cannot be opened is named by the full path it was asked for, as there is no
    // content in which a place could be named.
    const std::string missing = kScenarios + "/no-such-scenario.json";
    const auto absent = readScenarioFile(missing);
    ASSERT_FALSE(absent.hasValue());
    EXPECT_EQ(absent.error().message, missing + ": cannot be opened");
}

TEST(ScenarioRun, HooksReceiveControllerEventsAndQuitEndsTheRun) {
    const Scenario scenario = parsed(R"({"events": [
        {"at": 1, "command": "togglePause"}, {"at": 1, "failWrites": true},
        {"at": 2, "command": {"removeExclusion": "org.mail"}}, {"at": 3, "quit": true},
        {"at": 3, "command": "retrySave"}, {"at": 4, "failWrites": false}]})");
    // The loop starts at the scenario's start time, so the times of the events are seconds from
    // there and the hook can subtract the start to get them back.
    ManualMainLoop loop(scenario.start);
    ScriptedCapturePlatform platform;
    std::vector<std::string> calls;
    ScenarioHooks hooks;
    hooks.onCommand = [&](const ScenarioCommand& command) {
        // The kind is written as its number and the bundle identifier follows without a space,
        // which gives "command 3org.mail". std::to_string prints a double with six decimals, hence
        // "1.000000".
        calls.push_back("command " + std::to_string(static_cast<int>(command.kind)) +
                        command.bundleID + " at " + std::to_string(loop.now() - scenario.start));
    };
    hooks.onFailWrites = [&](bool fail) { calls.push_back(fail ? "fail" : "work"); };
    hooks.onQuit = [&] { calls.push_back("quit"); };
    ScenarioRun run(scenario, platform, loop, hooks);
    // The end time is that of the last event in the list, 4 s after the start, even though the
    // quit at 3 s keeps that event from running.
    EXPECT_EQ(run.endTime(), scenario.start + 4);
    loop.advanceBy(10);

    // The quit ends the run at once: retrySave has the same time, 3 s, but stands after it in the
    // list and is dropped, as is the event at 4 s. Events of equal time run in the order of the
    // file, as the first two calls show. Four of the six events are counted, the quit among them.
    EXPECT_EQ(calls, (std::vector<std::string>{"command 0 at 1.000000", "fail",
                                               "command 3org.mail at 2.000000", "quit"}));
    EXPECT_TRUE(run.quitRequested());
    EXPECT_EQ(run.eventsRun(), 4u);
}

TEST(ScenarioRun, SleepHoldsBackTheProgramsTimersButNotTheWorld) {
    const Scenario scenario = parsed(R"({
      "settings": {"recordingPaused": true, "recordingPausedUntil": "2024-01-01T08:00:00+08:00"},
      "events": [{"at": 1, "command": "pauseQuarterHour"}, {"at": 2, "command": "pauseHour"},
                 {"at": 3, "command": "pauseUntilTomorrow"}, {"at": 10, "sleep": 100},
                 {"at": 110, "command": "togglePause"}]})");
    // 08:00 at +08:00 is midnight UTC, which is the default start, so an offset in this setting is
    // applied as it is in the start time.
    EXPECT_EQ(scenario.settings.recordingPausedUntil, scenario.start);
    ManualMainLoop loop(scenario.start);
    ScriptedCapturePlatform platform;
    std::vector<std::pair<ScenarioCommand::Kind, double>> commands;
    std::vector<double> programTimer;
    ScenarioHooks hooks;
    hooks.onCommand = [&](const ScenarioCommand& command) {
        commands.emplace_back(command.kind, loop.now() - scenario.start);
    };
    ScenarioRun run(scenario, platform, loop, hooks);
    // The sleep begins at 10 s and lasts until 110 s. The command at exactly 110 s is accepted
    // because the end of a sleep no longer belongs to it.
    EXPECT_EQ(run.endTime(), scenario.start + 110);
    // A timer of the program, due at 15 s: the 100 s asleep make it run at 115 s.
    loop.scheduleOnce(15, [&] { programTimer.push_back(loop.now() - scenario.start); });
    loop.advanceBy(200);
    using Kind = ScenarioCommand::Kind;
    // The commands keep their scripted times; the last one comes at 110 s and is not pushed back
    // by the 100 s of sleep. Only timers of the program are delayed, which is the difference this
    // test is about.
    EXPECT_EQ(commands, (std::vector<std::pair<Kind, double>>{
                            {Kind::pauseQuarterHour, 1}, {Kind::pauseHour, 2}, {Kind::pauseUntilTomorrow, 3},
                            {Kind::togglePause, 110}}));
    EXPECT_EQ(programTimer, std::vector<double>{115});
}

TEST(ScenarioRun, AScenarioFilePlaysThroughTheCaptureService) {
    // ASSERT_TRUE guards the reference taken below: without a value there is no scenario to refer
    // to, and the message says why the file was refused.
    const auto read = readScenarioFile(kScenarios + "/paste-and-switch.json");
    ASSERT_TRUE(read.hasValue()) << read.error().message;
    const Scenario& scenario = read.value();
    // The loop is given the scenario's time zone as well as its start, since the record's local
    // day and zone are checked at the end.
    ManualMainLoop loop(scenario.start, scenario.timeZone);
    ScriptedCapturePlatform platform;
    std::vector<std::string> trace;
    // The diagnostics are switched by the scenario's own arguments, and their lines go into trace.
    // The callback holds a reference, so trace is declared before the service and outlives it.
    CaptureService service(
        platform, loop,
        CaptureDiagnostics::fromArguments(
            scenario.arguments, [&](std::string_view line) { trace.emplace_back(line); }));
    std::vector<RecordMutation> mutations;
    std::vector<StatusChange> statuses;
    service.onMutations = [&](const auto& list) {
        // The service reports mutations in batches; they are appended in order, so the last entry
        // is the latest state of the latest record.
        mutations.insert(mutations.end(), list.begin(), list.end());
    };
    service.onStatus = [&](const std::string& text, const std::optional<AppIdentity>& app) {
        statuses.push_back({text, app});
    };
    // Built without hooks, as only the platform and the service matter here, and before the
    // service starts, so that the scenario's world is tied to the platform when capture begins.
    ScenarioRun run(scenario, platform, loop);
    service.start();
    // One more minute after the last event leaves time for pending readings and for the record to
    // be closed; the checks below expect it to be final.
    loop.advanceTo(run.endTime() + 60);

    using namespace CaptureStatus;
    // The whole list is compared, so a status that is repeated or appears only briefly would fail
    // the test, not just a wrong last one.
    EXPECT_EQ(statuses, (std::vector<StatusChange>{
                            status(kWaitingForInput),
                            status(kRecording, "Text Editor", "org.gnome.TextEditor"),
                            status(kFieldUnreadable, "Terminal", "org.gnome.Terminal")}));
    ASSERT_FALSE(mutations.empty());
    const InputRecord& record = mutations.back().record();
    EXPECT_TRUE(record.isFinal);
    EXPECT_EQ(runsOf(record),
              (std::vector<std::pair<std::string, TextOrigin>>{{"Hello ", TextOrigin::input},
                                                               {"worldworld", TextOrigin::paste}}));
    // 07:30 in Shanghai is the evening before in UTC; the record keeps the local day.
    EXPECT_EQ(record.day, "2024-05-01");
    EXPECT_EQ(record.timeZoneID, "Asia/Shanghai");
    EXPECT_TRUE(run.quitRequested());
    EXPECT_EQ(run.eventsRun(), 11u);
    ASSERT_FALSE(trace.empty());
    // The time in the trace is the scripted clock in Unix seconds, not the real one: 1714519800 is
    // 23:30 UTC on 30 April 2024, which is 07:30 on 1 May in Shanghai. That is why the line can be
    // compared in full.
    EXPECT_EQ(trace.front(), "[Zorvane 1714519800.0] start\n");
}

}  // namespace
}  // namespace brantle::testing
