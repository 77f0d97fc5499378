// End to end: the desktop program stops recording while the login session is locked. A fake
// logind on a stand-in system bus locks and unlocks the session while the GTK test application
// is typed into; nothing typed while locked may be recorded, and the program says why it
// paused. Runs inside scripts/headless-session.sh, which CTest starts.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "Core/RecordExport.h"
#include "tests/linux/DesktopSession.h"
#include "tests/linux/JournalOnDisk.h"
#include "tests/linux/LongText.h"
#include "tests/linux/PrivateBus.h"

namespace {

using namespace brantle::desktop_session;

const TestApplication kGtk{"GTK", BRANTLE_GTK_TEST_APP, "Brantle GTK test", "org.brantle.GtkTest"};

constexpr const char* kBefore = "typed before ";
constexpr const char* kWhileLocked = "while locked ";
constexpr const char* kAfter = "typed after";
constexpr const char* kPausedStatus = "value=已暂停 · 当前会话未激活";

class SessionLock : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY") || !std::getenv("DBUS_SESSION_BUS_ADDRESS"))
            GTEST_SKIP() << "needs the session of scripts/headless-session.sh";
        session_.emplace(fs::temp_directory_path() /
                         ("brantle-session-lock-" + std::to_string(getpid())));
        ASSERT_TRUE(prepareKeyboard(std::string(kBefore) + kWhileLocked + kAfter));
        ASSERT_FALSE(systemBus_.address().empty()) << "dbus-daemon starts";
    }
    void TearDown() override {
        if (!session_) return;
        if (HasFailure()) {
            std::cerr << "kept for inspection: " << session_->root() << "\n";
        } else {
            fs::remove_all(session_->root());
        }
    }

    // Types into the application's single-line field and waits until the field shows it.
    void type(Child& app, const std::string& text) {
        typed_ += text;
        ASSERT_EQ(run("xdotool type --delay 40 '" + text + "'"), 0);
        const std::string expected = brantle::escapeLine(typed_);
        const ApplicationState state =
            waitForState(app, session_->applicationOutput(kGtk), "single",
                         [&](const ApplicationState& seen) { return seen.text == expected; });
        ASSERT_EQ(state.text, expected);
    }
    // Waits until the program has read the whole field since the trace had `after` characters.
    void expectSampled(size_t after) {
        ASSERT_TRUE(session_->waitForTrace("] sample bundle=" + kGtk.desktopID +
                                               " utf16=" + std::to_string(typed_.size()) + " ",
                                           after, 10s))
            << session_->trace().substr(after);
    }

    brantle::fake_session::PrivateBus systemBus_;
    std::optional<SessionFolder> session_;
    std::string typed_;  // ASCII only: its length is the field's length in UTF-16 units
};

TEST_F(SessionLock, NothingTypedWhileTheSessionIsLockedIsRecorded) {
    const SessionFolder& session = *session_;
    const std::string systemBus = "DBUS_SYSTEM_BUS_ADDRESS=" + systemBus_.address();
    Child logind({BRANTLE_FAKE_LOGIND}, session.root() / "logind.out", {systemBus});
    ASSERT_TRUE(waitFor(session.root() / "logind.out", "ready", 10s))
        << readFile(session.root() / "logind.out.err");
    std::unique_ptr<Child> app = session.launch(kGtk);
    ASSERT_TRUE(waitFor(session.applicationOutput(kGtk), "ready", 10s));

    const char* sanitizerOptions = std::getenv("ASAN_OPTIONS");
    std::unique_ptr<Child> program = session.startProgram(
        BRANTLE_PROGRAM, kGtk.desktopID,
        {systemBus, std::string("ASAN_OPTIONS=") + (sanitizerOptions ? sanitizerOptions : "") +
                        ":suppressions=" BRANTLE_ASAN_SUPPRESSIONS});
    ASSERT_TRUE(session.waitForTrace("] start", 0, 30s))
        << readFile(session.programOutput()) << session.trace();
    // The program's own window may have taken the focus when it appeared.
    pause(500ms);
    size_t seen = session.trace().size();
    ASSERT_TRUE(focusWindow(kGtk.windowTitle));
    ASSERT_TRUE(session.waitForTrace("baseline bundle=" + kGtk.desktopID, seen, 10s))
        << session.trace();
    seen = session.trace().size();
    ASSERT_NO_FATAL_FAILURE(type(*app, kBefore));
    ASSERT_NO_FATAL_FAILURE(expectSampled(seen));

    seen = session.trace().size();
    ASSERT_TRUE(logind.send("lock"));
    ASSERT_TRUE(waitFor(session.root() / "logind.out", "done lock", 10s));
    ASSERT_TRUE(session.waitForTrace(kPausedStatus, seen, 10s)) << session.trace().substr(seen);
    // The record was closed then, and saved while the program runs.
    const auto savedUntil = std::chrono::steady_clock::now() + 10s;
    std::vector<brantle::InputRecord> saved;
    while (std::chrono::steady_clock::now() < savedUntil) {
        saved = storedRecords(session.records());
        if (saved.size() == 1 && saved.front().isFinal) break;
        pause(100ms);
    }
    ASSERT_EQ(saved.size(), 1U) << describeRecords(saved);
    EXPECT_TRUE(saved[0].isFinal) << "locking closes the open record";
    ASSERT_NO_FATAL_FAILURE(type(*app, kWhileLocked));

    // Unlocked, the program starts again from the field as it is now.
    seen = session.trace().size();
    ASSERT_TRUE(logind.send("unlock"));
    ASSERT_TRUE(waitFor(session.root() / "logind.out", "done unlock", 10s));
    ASSERT_TRUE(session.waitForTrace("baseline bundle=" + kGtk.desktopID, seen, 10s))
        << session.trace().substr(seen);
    seen = session.trace().size();
    ASSERT_NO_FATAL_FAILURE(type(*app, kAfter));
    ASSERT_NO_FATAL_FAILURE(expectSampled(seen));

    EXPECT_EQ(program->stop(20s), 0) << "a quit request saves and ends the program\n"
                                     << readFile(session.programOutput()) << session.trace();
    const std::vector<brantle::InputRecord> records = storedRecords(session.records());
    ASSERT_EQ(records.size(), 2U) << describeRecords(records);
    ASSERT_EQ(records[0].runs.size(), 1U) << describeRecords(records);
    EXPECT_EQ(records[0].runs[0].text, kBefore);
    ASSERT_EQ(records[1].runs.size(), 1U) << describeRecords(records);
    EXPECT_EQ(records[1].runs[0].text, kAfter);
    EXPECT_FALSE(anyFileHolds(session.records(), kWhileLocked));
    EXPECT_EQ((readFile(session.programOutput()) + session.trace()).find(kWhileLocked),
              std::string::npos);
}

}  // namespace
