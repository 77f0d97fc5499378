// End-to-end capture on a real (headless) desktop: the desktop program `brantle` runs in
// validation mode for one test application while the GTK 3 and Qt 6 test applications are typed
// into with xdotool and the clipboard is set with xclip. After a quit request (SIGTERM) the
// daily files are read back with the program's own reader. Runs inside
// scripts/headless-session.sh, which CTest starts.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "Core/RecordExport.h"
#include "tests/linux/DesktopSession.h"

namespace {

using namespace brantle::desktop_session;

constexpr const char* kSecret = "Secret-Pw-8842";

// Every record in the daily files of a data directory, read with the program's own reader; a
// file it cannot read fails the test.
std::vector<brantle::InputRecord> storedRecords(const fs::path& dataDirectory) {
    std::vector<brantle::InputRecord> records;
    const fs::path daily = dataDirectory / "Daily";
    if (!fs::exists(daily)) return records;
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(daily)) {
        if (entry.path().extension() == ".md") files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
        auto read = brantle::RecordExport::records(readFile(file));
        EXPECT_TRUE(read.hasValue()) << file << ": " << (read ? "" : read.error().message);
        if (read) records.insert(records.end(), read->begin(), read->end());
    }
    return records;
}

// Whether any file under `folder` holds `text`.
bool anyFileHolds(const fs::path& folder, const std::string& text) {
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file() && readFile(entry.path()).find(text) != std::string::npos)
            return true;
    }
    return false;
}

using Runs = std::vector<std::pair<std::string, std::string>>;  // origin, text

Runs runsOf(const brantle::InputRecord& record) {
    Runs runs;
    for (const brantle::TextRun& run : record.runs)
        runs.emplace_back(std::string(brantle::rawValue(run.origin)), run.text);
    return runs;
}

std::string describe(const std::vector<brantle::InputRecord>& records) {
    std::string text;
    for (const brantle::InputRecord& record : records) {
        text += record.app.bundleID + (record.isFinal ? " final:" : " open:");
        for (const auto& [origin, runText] : runsOf(record)) text += " " + origin + "[" + runText + "]";
        text += "\n";
    }
    return text;
}

struct Toolkit {
    TestApplication app;
    // Opens the Edit menu and chooses Paste with the keyboard.
    std::string menuPasteKeys;
};

const TestApplication kGtk{"GTK", BRANTLE_GTK_TEST_APP, "Brantle GTK test", "org.brantle.GtkTest"};
const TestApplication kQt{"Qt", BRANTLE_QT_TEST_APP, "Brantle Qt test", "org.brantle.QtTest"};

class DesktopCapture : public ::testing::TestWithParam<Toolkit> {
  protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY") || !std::getenv("DBUS_SESSION_BUS_ADDRESS"))
            GTEST_SKIP() << "needs the session of scripts/headless-session.sh";
        session_.emplace(fs::temp_directory_path() / ("brantle-desktop-" + std::to_string(getpid()) +
                                                      "-" + GetParam().app.name));
    }
    void TearDown() override {
        clipboard_.reset();
        if (!session_) return;
        if (HasFailure()) {
            std::cerr << "kept for inspection: " << session_->root() << "\n";
        } else {
            fs::remove_all(session_->root());
        }
    }

    void setClipboard(const std::string& text) {
        clipboard_.reset();
        const fs::path file = session_->root() / "clipboard";
        std::ofstream(file) << text;
        clipboard_ = std::make_unique<Child>(
            std::vector<std::string>{"/usr/bin/xclip", "-quiet", "-selection", "clipboard",
                                     file.string()},
            session_->root() / "xclip.out");
        pause(300ms);
    }
    void type(const std::string& text) {
        ASSERT_EQ(run("xdotool type --delay 40 '" + text + "'"), 0);
        pause(400ms);
    }
    void keys(const std::string& keys) {
        ASSERT_EQ(run("xdotool " + keys), 0);
        pause(500ms);
    }

    std::optional<SessionFolder> session_;
    std::unique_ptr<Child> clipboard_;
};

TEST_P(DesktopCapture, RecordsTypingAndPastesOfTheTargetOnly) {
    const TestApplication& target = GetParam().app;
    const TestApplication& other = target.name == "GTK" ? kQt : kGtk;
    const SessionFolder& session = *session_;
    std::unique_ptr<Child> otherApp = session.launch(other);
    std::unique_ptr<Child> app = session.launch(target);
    ASSERT_TRUE(waitFor(session.applicationOutput(target), "ready", 10s));
    ASSERT_TRUE(waitFor(session.applicationOutput(other), "ready", 10s));

    // The sanitizers' settings of the test run, with the reports from system libraries that
    // only the desktop program loads left out.
    const char* sanitizerOptions = std::getenv("ASAN_OPTIONS");
    std::unique_ptr<Child> program = session.startProgram(
        BRANTLE_PROGRAM, target.desktopID,
        {std::string("ASAN_OPTIONS=") + (sanitizerOptions ? sanitizerOptions : "") +
         ":suppressions=" BRANTLE_ASAN_SUPPRESSIONS});
    ASSERT_TRUE(session.waitForTrace("] start", 0, 30s))
        << readFile(session.programOutput()) << session.trace();
    // The program's own window may have taken the focus when it appeared.
    pause(500ms);
    size_t seen = session.trace().size();
    ASSERT_TRUE(focusWindow(target.windowTitle));
    ASSERT_TRUE(session.waitForTrace("baseline bundle=" + target.desktopID + " role=AXTextField",
                                     seen, 10s))
        << session.trace();

    type("hello 你好");
    setClipboard("first clip");
    keys("key ctrl+v");

    seen = session.trace().size();
    ASSERT_TRUE(app->send("focus multi"));
    ASSERT_TRUE(session.waitForTrace("baseline bundle=" + target.desktopID + " role=AXTextArea",
                                     seen, 10s))
        << session.trace();
    type("abc");
    keys("key shift+Insert");
    type("x");
    keys(GetParam().menuPasteKeys);

    // Moving the focus closed the single-line record, and the program saved it while running.
    const auto savedUntil = std::chrono::steady_clock::now() + 10s;
    std::vector<brantle::InputRecord> saved;
    while (std::chrono::steady_clock::now() < savedUntil) {
        saved = storedRecords(session.records());
        if (saved.size() == 2 && saved.front().isFinal) break;
        pause(100ms);
    }
    ASSERT_EQ(saved.size(), 2U) << describe(saved);
    EXPECT_TRUE(saved[0].isFinal) << "the single-line record is closed as focus moves";
    EXPECT_FALSE(saved[1].isFinal) << "the multi-line field still has the focus";
    EXPECT_EQ(runsOf(saved[0]), (Runs{{"input", "hello 你好"}, {"paste", "first clip"}}))
        << describe(saved);

    ASSERT_TRUE(app->send("focus password"));
    pause(500ms);
    type(kSecret);

    seen = session.trace().size();
    ASSERT_TRUE(focusWindow(other.windowTitle));
    type("not the target");

    EXPECT_EQ(program->stop(20s), 0) << "a quit request saves and ends the program\n"
                                     << readFile(session.programOutput()) << session.trace();

    const std::vector<brantle::InputRecord> records = storedRecords(session.records());
    ASSERT_EQ(records.size(), 2U) << describe(records);
    for (const brantle::InputRecord& record : records) {
        EXPECT_EQ(record.app.bundleID, target.desktopID);
        EXPECT_EQ(record.app.name, target.name + " test") << "the desktop entry's name";
        EXPECT_TRUE(record.isFinal) << "every record is closed by focus moving or the quit";
    }
    EXPECT_EQ(runsOf(records[0]), (Runs{{"input", "hello 你好"}, {"paste", "first clip"}}))
        << describe(records);
    EXPECT_EQ(runsOf(records[1]), (Runs{{"input", "abc"},
                                        {"paste", "first clip"},
                                        {"input", "x"},
                                        {"paste", "first clip"}}))
        << describe(records);
    EXPECT_LE(records[0].updatedAt, records[1].startedAt);

    // The password and the other application's text appear nowhere: not in the data folder,
    // not in the trace, not in anything the program printed.
    EXPECT_FALSE(anyFileHolds(session.records(), kSecret));
    EXPECT_FALSE(anyFileHolds(session.records(), "not the target"));
    EXPECT_FALSE(anyFileHolds(session.records(), other.desktopID));
    const std::string printed = readFile(session.programOutput()) + session.trace();
    EXPECT_EQ(printed.find(kSecret), std::string::npos);
    EXPECT_EQ(printed.find("not the target"), std::string::npos);
    // The program did see the other application come to the front, and recorded nothing of it.
    EXPECT_NE(session.trace().find("front bundle=" + other.desktopID, seen), std::string::npos)
        << session.trace();
}

INSTANTIATE_TEST_SUITE_P(
    Toolkits, DesktopCapture,
    ::testing::Values(Toolkit{kGtk, "key alt+e sleep 0.4 key Down sleep 0.3 key Return"},
                      Toolkit{kQt, "key alt+e sleep 0.4 key Return"}),
    [](const ::testing::TestParamInfo<Toolkit>& parameter) { return parameter.param.app.name; });

}  // namespace
