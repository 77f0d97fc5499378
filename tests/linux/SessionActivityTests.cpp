// Whether the login session counts as in use, told by a fake logind on a stand-in system bus
// and fake screen savers on a private session bus, both daemons started by this test.
#include <gio/gio.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Linux/SessionActivityWatcher.h"
#include "tests/linux/FakeSessionServices.h"
#include "tests/linux/PrivateBus.h"

namespace brantle::linux_capture {
namespace {

using namespace std::chrono_literals;
using fake_session::FakeLogind;
using fake_session::FakeScreenSaver;
using fake_session::PrivateBus;
using fake_session::SessionLookup;

// The session bus lives as long as the test program: GIO keeps one connection to it, which
// ends the program when its bus goes away unless told otherwise.
PrivateBus* sessionBus = nullptr;

class PrivateSessionBus : public ::testing::Environment {
  public:
    void SetUp() override {
        // Set before any thread starts: the session a session's processes find in their
        // environment, and a bus of the test's own instead of the machine's.
        setenv("XDG_SESSION_ID", "c1", 1);
        bus_ = std::make_unique<PrivateBus>();
        setenv("DBUS_SESSION_BUS_ADDRESS", bus_->address().c_str(), 1);
        sessionBus = bus_.get();
    }
    void TearDown() override {
        if (GDBusConnection* shared = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)) {
            g_dbus_connection_set_exit_on_close(shared, FALSE);
            g_object_unref(shared);
        }
        sessionBus = nullptr;
        bus_.reset();
    }

  private:
    std::unique_ptr<PrivateBus> bus_;
};

const ::testing::Environment* const kSessionBus =
    ::testing::AddGlobalTestEnvironment(new PrivateSessionBus);

// Runs the main context until `done` holds or `limit` has passed; whether it holds.
bool iterateUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 10s) {
    bool expired = false;
    const unsigned timer = g_timeout_add(
        static_cast<unsigned>(limit.count()),
        [](void* flag) -> gboolean {
            *static_cast<bool*>(flag) = true;
            return G_SOURCE_REMOVE;
        },
        &expired);
    while (!done() && !expired) g_main_context_iteration(nullptr, TRUE);
    if (!expired) g_source_remove(timer);
    return done();
}

std::string describe(const std::vector<bool>& changes) {
    std::string text = "[";
    for (const bool active : changes) text += active ? " active" : " inactive";
    return text + " ]";
}

// A watcher and every change it reported.
struct Watch {
    std::vector<bool> changes;
    SessionActivityWatcher watcher{[this](bool active) { changes.push_back(active); }};

    bool settled() {
        return iterateUntil([this] { return watcher.hasSettled(); });
    }
    bool reaches(const std::vector<bool>& expected) {
        return iterateUntil([&] { return watcher.hasSettled() && changes == expected; });
    }
};

class SessionActivity : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(sessionBus->address().empty()) << "dbus-daemon starts";
        systemBus_ = std::make_unique<PrivateBus>();
        ASSERT_FALSE(systemBus_->address().empty()) << "dbus-daemon starts";
        setenv("DBUS_SYSTEM_BUS_ADDRESS", systemBus_->address().c_str(), 1);
    }
    void TearDown() override {
        // Whatever a test left behind is handled before the next one starts.
        iterateUntil([] { return !g_main_context_pending(nullptr); }, 1s);
    }

    const std::string& systemAddress() const { return systemBus_->address(); }
    static const std::string& sessionAddress() { return sessionBus->address(); }

    std::unique_ptr<PrivateBus> systemBus_;
};

// What the test does to the fake logind between readings.
enum class Step { lockOwn, unlockOwn, leaveOwn, returnToOwn, leaveOther, lockOther };

TEST_F(SessionActivity, FollowsTheLockAndActivityOfItsOwnSession) {
    struct Case {
        const char* what;
        SessionLookup lookup;
        bool locked;
        bool active;
        std::vector<Step> steps;
        std::vector<bool> changes;  // reported after the steps, in order
    } const cases[] = {
        // clang-format off
        {"unlocked and in front", SessionLookup::byProcess, false, true, {}, {}},
        {"locked at the start", SessionLookup::byProcess, true, true, {}, {false}},
        {"another user's session in front at the start", SessionLookup::byProcess, false, false,
         {}, {false}},
        {"locked, then unlocked", SessionLookup::byProcess, false, true,
         {Step::lockOwn, Step::unlockOwn}, {false, true}},
        {"switched away, then back", SessionLookup::byProcess, false, true,
         {Step::leaveOwn, Step::returnToOwn}, {false, true}},
        {"locked at the start, unlocked", SessionLookup::byProcess, true, true,
         {Step::unlockOwn}, {false, true}},
        // Another session's changes must not count as ours: had the other session's leaving
        // counted, unlocking ours would not make it active again.
        {"another session changes", SessionLookup::byProcess, false, true,
         {Step::leaveOther, Step::lockOther, Step::lockOwn, Step::unlockOwn}, {false, true}},
        // Both must be over before the session is active again, and each change is reported
        // once: a watcher that took the latest property alone would report four changes.
        {"locked and switched away", SessionLookup::byProcess, false, true,
         {Step::lockOwn, Step::leaveOwn, Step::unlockOwn, Step::lockOwn, Step::returnToOwn,
          Step::unlockOwn},
         {false, true}},
        {"process outside any session: the user's session", SessionLookup::autoOnly, true, true,
         {Step::unlockOwn}, {false, true}},
        {"only the session id of the environment", SessionLookup::byIDOnly, true, true,
         {Step::unlockOwn}, {false, true}},
        {"no session at all", SessionLookup::none, true, true, {}, {}},
        // clang-format on
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<FakeLogind> logind =
            FakeLogind::start(systemAddress(), c.lookup, c.locked, c.active);
        ASSERT_TRUE(logind);
        Watch watch;
        // The first reading is in before the session changes.
        ASSERT_TRUE(watch.settled());
        for (const Step step : c.steps) {
            switch (step) {
                case Step::lockOwn:
                    logind->setLocked("c1", true);
                    break;
                case Step::unlockOwn:
                    logind->setLocked("c1", false);
                    break;
                case Step::leaveOwn:
                    logind->setActive("c1", false);
                    break;
                case Step::returnToOwn:
                    logind->setActive("c1", true);
                    break;
                case Step::leaveOther:
                    logind->setActive("c2", false);
                    break;
                case Step::lockOther:
                    logind->setLocked("c2", true);
                    break;
            }
        }
        EXPECT_TRUE(watch.reaches(c.changes)) << describe(watch.changes);
        EXPECT_EQ(watch.watcher.isActive(), c.changes.empty() || c.changes.back());
    }
}

TEST_F(SessionActivity, AShowingScreenSaverMakesTheSessionInactive) {
    struct Interface {
        const char* name;
        const char* path;
    } const interfaces[] = {
        {"org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver"},
        {"org.gnome.ScreenSaver", "/org/gnome/ScreenSaver"},
        {"org.mate.ScreenSaver", "/org/mate/ScreenSaver"},
        {"org.cinnamon.ScreenSaver", "/org/cinnamon/ScreenSaver"},
        {"org.xfce.ScreenSaver", "/org/xfce/ScreenSaver"},
    };
    for (const Interface& interface : interfaces) {
        for (const bool showingAtStart : {false, true}) {
            SCOPED_TRACE(std::string(interface.name) + (showingAtStart ? " showing" : " hidden") +
                         " at the start");
            std::unique_ptr<FakeScreenSaver> saver = FakeScreenSaver::start(
                sessionAddress(), interface.name, interface.path, showingAtStart);
            ASSERT_TRUE(saver);
            Watch watch;
            ASSERT_TRUE(watch.settled());
            std::vector<bool> expected;
            if (showingAtStart) expected.push_back(false);
            EXPECT_TRUE(watch.reaches(expected)) << describe(watch.changes);
            saver->setShowing(true);
            saver->setShowing(false);
            saver->setShowing(true);
            if (!showingAtStart) expected.push_back(false);
            expected.insert(expected.end(), {true, false});
            EXPECT_TRUE(watch.reaches(expected)) << describe(watch.changes);
            // Gone while showing (crashed, say): nothing holds the session back any more.
            saver.reset();
            expected.push_back(true);
            EXPECT_TRUE(watch.reaches(expected)) << describe(watch.changes);
        }
    }
}

TEST_F(SessionActivity, ALockOrAScreenSaverEachHoldTheSessionBack) {
    struct Case {
        const char* what;
        bool locked;
        bool showing;
    } const cases[] = {
        {"locked, screen saver hidden", true, false},
        {"unlocked, screen saver showing", false, true},
        {"locked, screen saver showing", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<FakeLogind> logind =
            FakeLogind::start(systemAddress(), SessionLookup::byProcess, c.locked);
        std::unique_ptr<FakeScreenSaver> saver = FakeScreenSaver::start(
            sessionAddress(), "org.gnome.ScreenSaver", "/org/gnome/ScreenSaver", c.showing);
        ASSERT_TRUE(logind && saver);
        Watch watch;
        EXPECT_TRUE(watch.reaches({false})) << describe(watch.changes);
        // The two buses deliver in no fixed order; the last of the two ends it.
        logind->setLocked("c1", false);
        saver->setShowing(false);
        EXPECT_TRUE(watch.reaches({false, true})) << describe(watch.changes);
    }
}

TEST_F(SessionActivity, MissingServicesNeverHoldCaptureBack) {
    struct Case {
        const char* what;
        bool systemBus;
    } const cases[] = {
        {"a system bus without logind, a session bus without screen saver", true},
        {"no system bus at all", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.systemBus) setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/bus", 1);
        Watch watch;
        ASSERT_TRUE(watch.settled());
        EXPECT_TRUE(watch.watcher.isActive());
        EXPECT_EQ(watch.changes, std::vector<bool>{}) << describe(watch.changes);
    }
}

TEST_F(SessionActivity, PicksUpServicesThatAppearLaterAndForgetsThoseThatLeave) {
    Watch watch;
    ASSERT_TRUE(watch.settled());

    std::unique_ptr<FakeLogind> logind =
        FakeLogind::start(systemAddress(), SessionLookup::byProcess, true);
    ASSERT_TRUE(logind);
    EXPECT_TRUE(watch.reaches({false})) << "logind started with the session locked";
    logind.reset();
    EXPECT_TRUE(watch.reaches({false, true})) << "logind gone: " << describe(watch.changes);
    logind = FakeLogind::start(systemAddress(), SessionLookup::byProcess);
    ASSERT_TRUE(logind);
    logind->setActive("c1", false);
    EXPECT_TRUE(watch.reaches({false, true, false}))
        << "a new logind is followed: " << describe(watch.changes);
    logind->setActive("c1", true);
    EXPECT_TRUE(watch.reaches({false, true, false, true})) << describe(watch.changes);

    std::unique_ptr<FakeScreenSaver> saver = FakeScreenSaver::start(
        sessionAddress(), "org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver", true);
    ASSERT_TRUE(saver);
    EXPECT_TRUE(watch.reaches({false, true, false, true, false}))
        << "a screen saver started showing: " << describe(watch.changes);
}

TEST_F(SessionActivity, TheSystemBusGoingAwayIsSurvived) {
    std::unique_ptr<FakeLogind> logind =
        FakeLogind::start(systemAddress(), SessionLookup::byProcess, true);
    ASSERT_TRUE(logind);
    Watch watch;
    ASSERT_TRUE(watch.reaches({false}));
    // The connection closes under the watcher; the test program goes on.
    systemBus_->stop();
    EXPECT_TRUE(watch.reaches({false, true})) << describe(watch.changes);
}

}  // namespace
}  // namespace brantle::linux_capture
