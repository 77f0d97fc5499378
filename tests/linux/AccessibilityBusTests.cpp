// End-to-end: the desktop program on a desktop whose accessibility bus is missing, appears only
// later, or restarts (its launcher replaced, as after a crash or a settings change). The session
// (scripts/headless-session.sh with HEADLESS_SESSION_ACCESSIBILITY=off) starts no accessibility
// bus and no service on demand; the test starts and stops the bus launcher and the registry.
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "Core/RecordExport.h"
#include "tests/linux/DesktopSession.h"
#include "tests/linux/JournalOnDisk.h"

namespace {

using namespace brantle::desktop_session;

const TestApplication kGtk{"GTK", BRANTLE_GTK_TEST_APP, "Brantle GTK test", "org.brantle.GtkTest"};

constexpr const char* kBeforeRestart = "before the restart";
constexpr const char* kAfterRestart = "typed on the new bus";
constexpr const char* kOwnWindowText = "said to its own window";

bool hasOwner(const std::string& bus, const std::string& name) {
    return output("dbus-send " + bus +
                  " --print-reply=literal --dest=org.freedesktop.DBus / "
                  "org.freedesktop.DBus.NameHasOwner string:" +
                  name + " 2>/dev/null")
               .find("true") != std::string::npos;
}

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        pause(50ms);
    }
    return true;
}

// A process that has not ended (a zombie has).
bool isAlive(pid_t pid) {
    const std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
    const size_t name = stat.rfind(')');
    return name != std::string::npos && stat.size() > name + 2 && stat[name + 2] != 'Z';
}

// The accessibility bus of the session: its launcher (whose bus goes with it) and the registry.
class AccessibilityBus {
  public:
    explicit AccessibilityBus(const SessionFolder& session) : session_(session) {}

    void start() {
        launcher_ = std::make_unique<Child>(
            std::vector<std::string>{"/usr/libexec/at-spi-bus-launcher", "--launch-immediately",
                                     "--a11y=1"},
            session_.root() / "launcher.out", session_.environment());
        ASSERT_TRUE(waitUntil([] { return hasOwner("--session", "org.a11y.Bus"); }, 20s))
            << "the launcher announces the bus";
        const std::string address =
            output("dbus-send --session --print-reply=literal --dest=org.a11y.Bus /org/a11y/bus "
                   "org.a11y.Bus.GetAddress | tr -d '[:space:]'");
        ASSERT_FALSE(address.empty());
        address_ = address;
        ASSERT_NO_FATAL_FAILURE(startRegistry());
    }
    // The registry alone, on the same bus.
    void restartRegistry() {
        registry_.reset();
        ASSERT_TRUE(waitUntil([&] { return !hasOwner("--bus=" + address_, "org.a11y.atspi.Registry"); }, 20s));
        ASSERT_NO_FATAL_FAILURE(startRegistry());
    }
    // The events clients listen to, as the registry hands them to applications: a sender and
    // an event type each.
    std::string registeredEvents() const {
        return output("dbus-send --bus=" + address_ +
                      " --print-reply=literal --dest=org.a11y.atspi.Registry /org/a11y/atspi/registry "
                      "org.a11y.atspi.Registry.GetRegisteredEvents 2>&1");
    }
    void stop() {
        registry_.reset();
        launcher_.reset();
        ASSERT_TRUE(waitUntil([] { return !hasOwner("--session", "org.a11y.Bus"); }, 20s));
    }

  private:
    void startRegistry() {
        registry_ = std::make_unique<Child>(std::vector<std::string>{"/usr/libexec/at-spi2-registryd"},
                                            session_.root() / "registry.out",
                                            std::vector<std::string>{"AT_SPI_BUS_ADDRESS=" + address_});
        ASSERT_TRUE(waitUntil([&] { return hasOwner("--bus=" + address_, "org.a11y.atspi.Registry"); }, 20s))
            << "the registry answers on the bus";
    }

    const SessionFolder& session_;
    std::string address_;
    std::unique_ptr<Child> launcher_;
    std::unique_ptr<Child> registry_;
};

class AccessibilityBusLife : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY") || !std::getenv("DBUS_SESSION_BUS_ADDRESS"))
            GTEST_SKIP() << "needs the session of scripts/headless-session.sh";
        if (hasOwner("--session", "org.a11y.Bus"))
            GTEST_SKIP() << "needs a session without an accessibility bus "
                            "(HEADLESS_SESSION_ACCESSIBILITY=off)";
        session_.emplace(fs::temp_directory_path() /
                         ("brantle-bus-" + std::to_string(getpid()) + "-" +
                          ::testing::UnitTest::GetInstance()->current_test_info()->name()));
        ASSERT_TRUE(prepareKeyboard(std::string(kBeforeRestart) + kAfterRestart + kOwnWindowText));
        bus_.emplace(*session_);
    }
    void TearDown() override {
        bus_.reset();
        if (!session_) return;
        if (HasFailure()) {
            std::cerr << "kept for inspection: " << session_->root() << "\n";
        } else {
            fs::remove_all(session_->root());
        }
    }

    std::unique_ptr<Child> startProgram(std::vector<std::string> arguments,
                                        const std::vector<std::string>& extraEnvironment = {}) const {
        const char* sanitizerOptions = std::getenv("ASAN_OPTIONS");
        std::vector<std::string> environment{
            std::string("ASAN_OPTIONS=") + (sanitizerOptions ? sanitizerOptions : "") +
            ":suppressions=" BRANTLE_ASAN_SUPPRESSIONS};
        for (const std::string& variable : session_->environment()) environment.push_back(variable);
        environment.insert(environment.end(), extraEnvironment.begin(), extraEnvironment.end());
        arguments.insert(arguments.begin(), BRANTLE_PROGRAM);
        return std::make_unique<Child>(arguments, session_->programOutput(), environment);
    }
    // Waits until the program shows a window of its own: it started and its event loop runs.
    static bool waitForWindowOf(const Child& program) {
        return waitUntil([&] { return !windowOf(program).empty(); }, 60s);
    }
    // The first window the program shows, empty while it shows none.
    static std::string windowOf(const Child& program) {
        return output("xdotool search --onlyvisible --pid " + std::to_string(program.pid()) +
                      " 2>/dev/null | head -n 1 | tr -d '\\n'");
    }
    // Starts the test application, types `text` into its single-line field and waits until
    // the program has read all of it.
    void typeIntoNewApplication(std::unique_ptr<Child>& app, const std::string& text) {
        app = session_->launch(kGtk);
        ASSERT_TRUE(waitFor(session_->applicationOutput(kGtk), "ready", 10s));
        size_t seen = session_->trace().size();
        ASSERT_TRUE(focusWindow(kGtk.windowTitle));
        ASSERT_TRUE(session_->waitForTrace("baseline bundle=" + kGtk.desktopID, seen, 30s))
            << session_->trace().substr(seen);
        seen = session_->trace().size();
        ASSERT_EQ(run("xdotool type --delay 40 '" + text + "'"), 0);
        ASSERT_TRUE(session_->waitForTrace(
            "sample bundle=" + kGtk.desktopID + " utf16=" + std::to_string(text.size()) + " ",
            seen, 20s))
            << session_->trace().substr(seen);
    }

    std::optional<SessionFolder> session_;
    std::optional<AccessibilityBus> bus_;
};

// The demonstration never captures, so it has nothing to do with the accessibility bus.
TEST_F(AccessibilityBusLife, TheDemonstrationRunsWithoutABus) {
    std::unique_ptr<Child> program = startProgram({"--demo"});
    ASSERT_TRUE(waitForWindowOf(*program))
        << readFile(session_->programOutput()) << session_->trace();
    EXPECT_TRUE(isAlive(program->pid()));
    EXPECT_EQ(program->stop(20s), 0) << readFile(session_->programOutput()) << session_->trace();
}

// Recording waits for a bus that is not there and starts once it appears, without a restart of
// the program. When the bus is later replaced by a new one, which libatspi cannot move to
// within one process, the program saves, starts itself again in the same process and records
// on the new bus; the record open before is kept.
TEST_F(AccessibilityBusLife, RecordingStartsOnceTheBusAppearsAndGoesOnOnANewOne) {
    std::unique_ptr<Child> program = startProgram({"--validation-target", kGtk.desktopID,
                                                   "--data-directory", session_->records().string(),
                                                   "--capture-diagnostics"});
    ASSERT_TRUE(waitForWindowOf(*program))
        << readFile(session_->programOutput()) << session_->trace();
    ASSERT_TRUE(isAlive(program->pid()));
    EXPECT_EQ(session_->trace().find("] start"), std::string::npos)
        << "no capture without an accessibility bus\n"
        << session_->trace();

    ASSERT_NO_FATAL_FAILURE(bus_->start());
    ASSERT_TRUE(session_->waitForTrace("] start", 0, 30s)) << session_->trace();
    std::unique_ptr<Child> first;
    ASSERT_NO_FATAL_FAILURE(typeIntoNewApplication(first, kBeforeRestart));

    ASSERT_NO_FATAL_FAILURE(bus_->stop());
    first.reset();
    const size_t beforeNewBus = session_->trace().size();
    ASSERT_NO_FATAL_FAILURE(bus_->start());
    ASSERT_TRUE(session_->waitForTrace("Brantle 将重新启动", beforeNewBus, 30s)) << session_->trace();
    const size_t restarting = session_->trace().find("Brantle 将重新启动", beforeNewBus);
    ASSERT_TRUE(session_->waitForTrace("] start", restarting, 30s)) << session_->trace().substr(beforeNewBus);
    EXPECT_TRUE(isAlive(program->pid())) << "started again in the same process";
    std::unique_ptr<Child> second;
    ASSERT_NO_FATAL_FAILURE(typeIntoNewApplication(second, kAfterRestart));

    EXPECT_EQ(program->stop(20s), 0) << readFile(session_->programOutput()) << session_->trace();
    const std::vector<brantle::InputRecord> records = storedRecords(session_->records());
    ASSERT_EQ(records.size(), 2U);
    EXPECT_EQ(records[0].text(), kBeforeRestart);
    EXPECT_EQ(records[1].text(), kAfterRestart);
}

// Applications send their events (Qt's text events carry what is typed, a password's too) only
// to clients that listen: before setup nothing is listened to; recording listens to window
// events, and to text events once it follows a field.
TEST_F(AccessibilityBusLife, EventsAreListenedToOnlyWhileRecording) {
    ASSERT_NO_FATAL_FAILURE(bus_->start());
    const auto listensTo = [&](const std::string& type) {
        return bus_->registeredEvents().find(type) != std::string::npos;
    };
    ASSERT_NE(bus_->registeredEvents().find("array"), std::string::npos)
        << "the registry answers: " << bus_->registeredEvents();
    ASSERT_FALSE(listensTo("Window:Activate")) << bus_->registeredEvents();
    std::unique_ptr<Child> waitingForSetup = startProgram(
        {"--data-directory", session_->records().string(), "--capture-diagnostics"});
    ASSERT_TRUE(waitForWindowOf(*waitingForSetup))
        << readFile(session_->programOutput()) << session_->trace();
    EXPECT_EQ(session_->trace().find("] start"), std::string::npos) << session_->trace();
    EXPECT_FALSE(listensTo("Window:Activate")) << bus_->registeredEvents();
    EXPECT_FALSE(listensTo("Object:TextChanged")) << bus_->registeredEvents();
    EXPECT_FALSE(listensTo("Object:StateChanged:Focused")) << bus_->registeredEvents();
    EXPECT_EQ(waitingForSetup->stop(20s), 0) << readFile(session_->programOutput());

    std::unique_ptr<Child> program = startProgram({"--validation-target", kGtk.desktopID,
                                                   "--data-directory", session_->records().string(),
                                                   "--capture-diagnostics"});
    ASSERT_TRUE(session_->waitForTrace("] start", 0, 30s)) << readFile(session_->programOutput()) << session_->trace();
    EXPECT_TRUE(waitUntil([&] { return listensTo("Window:Activate"); }, 20s)) << bus_->registeredEvents();
    std::unique_ptr<Child> application;
    ASSERT_NO_FATAL_FAILURE(typeIntoNewApplication(application, kBeforeRestart));
    EXPECT_TRUE(listensTo("Object:TextChanged")) << bus_->registeredEvents();
    EXPECT_EQ(program->stop(20s), 0) << readFile(session_->programOutput()) << session_->trace();
}

// The program's own window in front is never followed as an application to record: what is
// typed into it lands nowhere, and the application in front next is recorded as before. Its
// windows are on the accessibility bus, as for a screen reader's user.
TEST_F(AccessibilityBusLife, TheProgramsOwnWindowIsNeverRecorded) {
    ASSERT_NO_FATAL_FAILURE(bus_->start());
    std::unique_ptr<Child> program = startProgram({"--validation-target", kGtk.desktopID,
                                                   "--data-directory", session_->records().string(),
                                                   "--capture-diagnostics"},
                                                  {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1"});
    ASSERT_TRUE(session_->waitForTrace("] start", 0, 30s)) << readFile(session_->programOutput()) << session_->trace();
    ASSERT_TRUE(waitForWindowOf(*program)) << session_->trace();
    const std::string window = windowOf(*program);
    ASSERT_FALSE(window.empty());
    const size_t seen = session_->trace().size();
    ASSERT_EQ(run("xdotool windowfocus " + window), 0);
    ASSERT_TRUE(waitUntil([&] { return output("xdotool getwindowfocus 2>/dev/null").find(window) == 0; }, 20s));
    ASSERT_EQ(run(std::string("xdotool type --delay 40 '") + kOwnWindowText + "'"), 0);
    std::unique_ptr<Child> application;
    ASSERT_NO_FATAL_FAILURE(typeIntoNewApplication(application, kBeforeRestart));
    const std::string whileOwnInFront = session_->trace().substr(seen);
    const size_t firstBaseline = whileOwnInFront.find("baseline bundle=");
    ASSERT_NE(firstBaseline, std::string::npos);
    EXPECT_EQ(whileOwnInFront.find("baseline bundle=" + kGtk.desktopID), firstBaseline)
        << "no field of the program's own is followed\n" << whileOwnInFront;

    EXPECT_EQ(program->stop(20s), 0) << readFile(session_->programOutput()) << session_->trace();
    const std::vector<brantle::InputRecord> records = storedRecords(session_->records());
    ASSERT_EQ(records.size(), 1U);
    EXPECT_EQ(records[0].text(), kBeforeRestart);
    EXPECT_FALSE(anyFileHolds(session_->records(), kOwnWindowText));
    EXPECT_EQ(session_->trace().find(kOwnWindowText), std::string::npos);
}

// The registry restarting on the same bus is followed by libatspi: recording goes on, in an
// application started before the restart and in one started after it.
TEST_F(AccessibilityBusLife, RecordingGoesOnWhenTheRegistryRestarts) {
    ASSERT_NO_FATAL_FAILURE(bus_->start());
    std::unique_ptr<Child> program = startProgram({"--validation-target", kGtk.desktopID,
                                                   "--data-directory", session_->records().string(),
                                                   "--capture-diagnostics"});
    ASSERT_TRUE(session_->waitForTrace("] start", 0, 30s)) << readFile(session_->programOutput()) << session_->trace();
    std::unique_ptr<Child> first;
    ASSERT_NO_FATAL_FAILURE(typeIntoNewApplication(first, kBeforeRestart));

    ASSERT_NO_FATAL_FAILURE(bus_->restartRegistry());
    first.reset();
    std::unique_ptr<Child> second;
    ASSERT_NO_FATAL_FAILURE(typeIntoNewApplication(second, kAfterRestart));
    EXPECT_EQ(session_->trace().find("将重新启动"), std::string::npos) << "the same bus needs no new start";

    EXPECT_EQ(program->stop(20s), 0) << readFile(session_->programOutput()) << session_->trace();
    const std::vector<brantle::InputRecord> records = storedRecords(session_->records());
    ASSERT_EQ(records.size(), 2U);
    EXPECT_EQ(records[0].text(), kBeforeRestart);
    EXPECT_EQ(records[1].text(), kAfterRestart);
}

}  // namespace
