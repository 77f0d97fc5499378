// End-to-end capture on a real (headless) desktop: the desktop program `brantle` runs in
// validation mode for one test application while the GTK 3 and Qt 6 test applications are typed
// into with xdotool and the clipboard is set with xclip; the program's window is pinged. After a quit request (SIGTERM) the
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
#include "tests/linux/JournalOnDisk.h"
#include "tests/linux/LongText.h"
#include "tests/linux/WindowManager.h"
#include "tests/linux/WindowPing.h"

namespace {

using namespace brantle::desktop_session;

constexpr const char* kSecret = "Secret-Pw-8842";
// Typed after the password field was made to show its text.
constexpr const char* kRevealedSecret = "Shown-Pw-5127";

const TestApplication kGtk{"GTK", BRANTLE_GTK_TEST_APP, "Brantle GTK test", "org.brantle.GtkTest"};
const TestApplication kQt{"Qt", BRANTLE_QT_TEST_APP, "Brantle Qt test", "org.brantle.QtTest"};

constexpr const char* kGreeting = "hello 你好";
constexpr const char* kClip = "first clip";
constexpr const char* kOtherText = "not the target";
constexpr const char* kStalledText = "typed while busy";

// A field of a running test application and what the test typed and pasted into it so far.
struct Field {
    Child* application = nullptr;
    fs::path output;
    std::string name;
    std::string text;
    // The desktop entry of a recorded field's application: the program's trace shows each
    // reading of the field. Empty for fields the program may not read.
    std::string recordedAs;
};

// The length of UTF-8 text in UTF-16 units, as the trace counts a field.
size_t utf16Length(const std::string& text) {
    size_t units = 0;
    for (const char byte : text) {
        const auto value = static_cast<unsigned char>(byte);
        if ((value & 0xC0) != 0x80) units += 1;  // a character starts here
        if (value >= 0xF0) units += 1;           // outside the basic plane: a surrogate pair
    }
    return units;
}

class DesktopCapture : public ::testing::TestWithParam<TestApplication> {
  protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY") || !std::getenv("DBUS_SESSION_BUS_ADDRESS"))
            GTEST_SKIP() << "needs the session of scripts/headless-session.sh";
        session_.emplace(fs::temp_directory_path() / ("brantle-desktop-" + std::to_string(getpid()) +
                                                      "-" + GetParam().name));
        ASSERT_TRUE(prepareKeyboard(std::string(kGreeting) + kSecret + kRevealedSecret +
                                    kOtherText + kStalledText))
            << "every character typed needs a key of its own (xmodmap, xset)";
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
        clipboard_ = ownClipboard(session_->root(), text);
        ASSERT_TRUE(clipboard_) << "xclip holds the clipboard";
    }

    // Waits until the application's field shows everything typed and pasted into it and, for
    // a recorded field, until the program has read the field since `traceSize`, so that the
    // next step starts from a known state however busy the machine is (a person typing is
    // slower than the program by far; xdotool is not).
    void expectText(const Field& field, size_t traceSize) {
        const std::string expected = brantle::escapeLine(field.text);
        const ApplicationState state =
            waitForState(*field.application, field.output, field.name,
                         [&](const ApplicationState& seen) { return seen.text == expected; });
        ASSERT_EQ(state.text, expected) << "the test application's " << field.name << " field";
        if (field.recordedAs.empty()) return;
        ASSERT_TRUE(session_->waitForTrace("] sample bundle=" + field.recordedAs + " utf16=" +
                                               std::to_string(utf16Length(field.text)) + " ",
                                           traceSize, 10s))
            << "the program reads [" << field.text << "] on its own\n"
            << session_->trace().substr(traceSize);
    }
    void type(Field& field, const std::string& text) {
        const size_t traceSize = session_->trace().size();
        ASSERT_EQ(run("xdotool type --delay 40 '" + text + "'"), 0);
        field.text += text;
        expectText(field, traceSize);
    }
    // Presses keys that paste `pasted` into the field.
    void pasteWithKeys(Field& field, const std::string& keys, const std::string& pasted) {
        const size_t traceSize = session_->trace().size();
        ASSERT_EQ(run("xdotool key " + keys), 0);
        field.text += pasted;
        expectText(field, traceSize);
    }
    // Opens the Edit menu from the keyboard and chooses Paste with Return.
    void pasteFromMenu(Field& field, const std::string& pasted) {
        const size_t traceSize = session_->trace().size();
        const auto menuOpened = [](const ApplicationState& seen) { return seen.menu != "closed"; };
        ASSERT_EQ(run("xdotool key alt+e"), 0);
        ApplicationState state =
            waitForState(*field.application, field.output, field.name, menuOpened, 3s);
        // On a busy machine the Qt application now and then drops the whole combination (the
        // field shows no "e" either); the application itself answers at once meanwhile.
        if (state.menu == "closed" && state.text == brantle::escapeLine(field.text)) {
            ASSERT_EQ(run("xdotool key alt+e"), 0);
            state = waitForState(*field.application, field.output, field.name, menuOpened);
        }
        ASSERT_NE(state.menu, "closed") << "the Edit menu opens";
        // GTK opens a menu from the keyboard with nothing highlighted, Qt highlights the first
        // item.
        if (state.menu != "paste") {
            ASSERT_EQ(run("xdotool key Down"), 0);
            state = waitForState(*field.application, field.output, field.name,
                                 [](const ApplicationState& seen) { return seen.menu == "paste"; });
            ASSERT_EQ(state.menu, "paste") << "Down highlights Paste";
        }
        ASSERT_EQ(run("xdotool key Return"), 0);
        field.text += pasted;
        expectText(field, traceSize);
    }
    // Sends a command the application confirms with one line once done.
    static void command(const Field& field, const std::string& line, const std::string& done) {
        const size_t before = readFile(field.output).size();
        ASSERT_TRUE(field.application->send(line));
        const auto end = std::chrono::steady_clock::now() + 10s;
        while (readFile(field.output).find(done, before) == std::string::npos &&
               std::chrono::steady_clock::now() < end) {
            pause(20ms);
        }
        ASSERT_NE(readFile(field.output).find(done, before), std::string::npos) << line;
    }
    // Starts the program recording `target` and brings the target's single-line field, which
    // has the focus at start, in front of it; returns once the program follows that field.
    // Without `checkLeaks`: calls an application answers after libatspi stopped waiting leave
    // libdbus's pending calls behind, reported at exit from inside libdbus.
    void startRecording(const TestApplication& target, std::unique_ptr<Child>& program,
                        bool checkLeaks = true) {
        ASSERT_NO_FATAL_FAILURE(startProgram(target, program, checkLeaks));
        const size_t seen = session_->trace().size();
        ASSERT_TRUE(focusWindow(target.windowTitle));
        ASSERT_TRUE(session_->waitForTrace(
            "baseline bundle=" + target.desktopID + " role=AXTextField", seen, 10s))
            << session_->trace();
    }
    // Starts the program recording `target`, with nothing brought to the front.
    void startProgram(const TestApplication& target, std::unique_ptr<Child>& program, bool checkLeaks = true) {
        // The sanitizers' settings of the test run, with the reports from system libraries
        // that only the desktop program loads left out.
        const char* sanitizerOptions = std::getenv("ASAN_OPTIONS");
        program = session_->startProgram(
            BRANTLE_PROGRAM, target.desktopID,
            {std::string("ASAN_OPTIONS=") + (sanitizerOptions ? sanitizerOptions : "") +
             ":suppressions=" BRANTLE_ASAN_SUPPRESSIONS + (checkLeaks ? "" : ":detect_leaks=0")});
        ASSERT_TRUE(session_->waitForTrace("] start", 0, 30s))
            << readFile(session_->programOutput()) << session_->trace();
        // The program's own window may have taken the focus when it appeared.
        pause(500ms);
    }
    // Launches the test application, starts recording it and types `text` into its
    // single-line field. Leak checks are off (see startRecording): these tests make the
    // application stop answering.
    void typeIntoRecordedField(std::unique_ptr<Child>& app, std::unique_ptr<Child>& program, Field& single,
                               const std::string& text) {
        const TestApplication& target = GetParam();
        app = session_->launch(target);
        ASSERT_TRUE(waitFor(session_->applicationOutput(target), "ready", 10s));
        single = Field{app.get(), session_->applicationOutput(target), "single", "", target.desktopID};
        ASSERT_NO_FATAL_FAILURE(startRecording(target, program, false));
        ASSERT_NO_FATAL_FAILURE(type(single, text));
    }
    // Stops the program and expects one record holding `typed` as input.
    void expectOneRecordTyped(Child& program, const std::string& typed) {
        EXPECT_EQ(program.stop(20s), 0) << readFile(session_->programOutput()) << session_->trace();
        const std::vector<brantle::InputRecord> records = storedRecords(session_->records());
        ASSERT_EQ(records.size(), 1U) << describeRecords(records);
        EXPECT_EQ(runsOf(records[0]), (Runs{{"input", typed}})) << describeRecords(records);
    }
    static void focus(const Field& field) {
        ASSERT_TRUE(field.application->send("focus " + field.name));
        const ApplicationState state =
            waitForState(*field.application, field.output, field.name,
                         [&](const ApplicationState& seen) { return seen.focus == field.name; });
        ASSERT_EQ(state.focus, field.name);
    }

    std::optional<SessionFolder> session_;
    std::unique_ptr<Child> clipboard_;
};

TEST_P(DesktopCapture, RecordsTypingAndPastesOfTheTargetOnly) {
    const TestApplication& target = GetParam();
    const TestApplication& other = target.name == "GTK" ? kQt : kGtk;
    const SessionFolder& session = *session_;
    std::unique_ptr<Child> otherApp = session.launch(other);
    std::unique_ptr<Child> app = session.launch(target);
    ASSERT_TRUE(waitFor(session.applicationOutput(target), "ready", 10s));
    ASSERT_TRUE(waitFor(session.applicationOutput(other), "ready", 10s));
    Field single{app.get(), session.applicationOutput(target), "single", "", target.desktopID};
    Field multi{app.get(), session.applicationOutput(target), "multi", "", target.desktopID};
    Field password{app.get(), session.applicationOutput(target), "password", "", ""};
    Field otherSingle{otherApp.get(), session.applicationOutput(other), "single", "", ""};

    std::unique_ptr<Child> program;
    ASSERT_NO_FATAL_FAILURE(startRecording(target, program));

    ASSERT_NO_FATAL_FAILURE(type(single, kGreeting));
    ASSERT_NO_FATAL_FAILURE(setClipboard(kClip));
    ASSERT_NO_FATAL_FAILURE(pasteWithKeys(single, "ctrl+v", kClip));

    size_t seen = session.trace().size();
    ASSERT_NO_FATAL_FAILURE(focus(multi));
    ASSERT_TRUE(session.waitForTrace("baseline bundle=" + target.desktopID + " role=AXTextArea",
                                     seen, 10s))
        << session.trace();
    ASSERT_NO_FATAL_FAILURE(type(multi, "abc"));
    ASSERT_NO_FATAL_FAILURE(pasteWithKeys(multi, "shift+Insert", kClip));
    ASSERT_NO_FATAL_FAILURE(type(multi, "x"));
    ASSERT_NO_FATAL_FAILURE(pasteFromMenu(multi, kClip));

    // Moving the focus closed the single-line record, and the program saved it while running.
    const auto savedUntil = std::chrono::steady_clock::now() + 10s;
    std::vector<brantle::InputRecord> saved;
    while (std::chrono::steady_clock::now() < savedUntil) {
        saved = storedRecords(session.records());
        if (saved.size() == 2 && saved.front().isFinal) break;
        pause(100ms);
    }
    ASSERT_EQ(saved.size(), 2U) << describeRecords(saved);
    EXPECT_TRUE(saved[0].isFinal) << "the single-line record is closed as focus moves";
    EXPECT_FALSE(saved[1].isFinal) << "the multi-line field still has the focus";
    EXPECT_EQ(runsOf(saved[0]), (Runs{{"input", kGreeting}, {"paste", kClip}}))
        << describeRecords(saved);

    ASSERT_NO_FATAL_FAILURE(focus(password));
    ASSERT_NO_FATAL_FAILURE(type(password, kSecret));
    // "Show password" turns the field into a plain one; it stays a password field all the same.
    seen = session.trace().size();
    ASSERT_NO_FATAL_FAILURE(command(password, "reveal", "revealed"));
    ASSERT_NO_FATAL_FAILURE(type(password, kRevealedSecret));
    const std::string afterReveal = session.trace().substr(seen);
    EXPECT_EQ(afterReveal.find("baseline"), std::string::npos) << afterReveal;

    // The program sees the other application come to the front, and records nothing of it.
    seen = session.trace().size();
    ASSERT_TRUE(focusWindow(other.windowTitle));
    ASSERT_TRUE(session.waitForTrace("front bundle=" + other.desktopID, seen, 10s))
        << session.trace();
    ASSERT_NO_FATAL_FAILURE(type(otherSingle, kOtherText));
    pause(500ms);

    EXPECT_EQ(program->stop(20s), 0) << "a quit request saves and ends the program\n"
                                     << readFile(session.programOutput()) << session.trace();

    const std::vector<brantle::InputRecord> records = storedRecords(session.records());
    ASSERT_EQ(records.size(), 2U) << describeRecords(records);
    for (const brantle::InputRecord& record : records) {
        EXPECT_EQ(record.app.bundleID, target.desktopID);
        EXPECT_EQ(record.app.name, target.name + " test") << "the desktop entry's name";
        EXPECT_TRUE(record.isFinal) << "every record is closed by focus moving or the quit";
    }
    EXPECT_EQ(runsOf(records[0]), (Runs{{"input", kGreeting}, {"paste", kClip}}))
        << describeRecords(records);
    EXPECT_EQ(runsOf(records[1]),
              (Runs{{"input", "abc"}, {"paste", kClip}, {"input", "x"}, {"paste", kClip}}))
        << describeRecords(records);
    EXPECT_LE(records[0].updatedAt, records[1].startedAt);

    // The password and the other application's text appear nowhere: not in the data folder,
    // not in the trace, not in anything the program printed.
    EXPECT_FALSE(anyFileHolds(session.records(), kSecret));
    EXPECT_FALSE(anyFileHolds(session.records(), kRevealedSecret));
    EXPECT_FALSE(anyFileHolds(session.records(), kOtherText));
    EXPECT_FALSE(anyFileHolds(session.records(), other.desktopID));
    const std::string printed = readFile(session.programOutput()) + session.trace();
    EXPECT_EQ(printed.find(kSecret), std::string::npos);
    EXPECT_EQ(printed.find(kRevealedSecret), std::string::npos);
    EXPECT_EQ(printed.find(kOtherText), std::string::npos);
}

// An application that is slow to answer is busy, not gone: the record stays open and what is
// typed while it is busy is recorded once it answers again.
TEST_P(DesktopCapture, TypingIntoABusyApplicationIsKept) {
    const SessionFolder& session = *session_;
    std::unique_ptr<Child> app;
    std::unique_ptr<Child> program;
    Field single;
    ASSERT_NO_FATAL_FAILURE(typeIntoRecordedField(app, program, single, "abc "));

    // The application stops answering for longer than the program waits for a reply, several
    // times over (the program looks at the field about three times a second), while keys
    // arrive; the X server keeps them until the application reads them.
    const size_t seen = session.trace().size();
    ASSERT_TRUE(app->send("stall 300\nstall 300\nstall 300\nstall 300"));
    ASSERT_EQ(run("xdotool type --delay 60 '" + std::string(kStalledText) + "'"), 0);
    single.text += kStalledText;
    ASSERT_NO_FATAL_FAILURE(expectText(single, seen));

    const std::string trace = session.trace().substr(seen);
    EXPECT_EQ(trace.find("baseline"), std::string::npos)
        << "the field was never given up while the application was busy\n" << trace;
    expectOneRecordTyped(*program, single.text);
}

// An application whose accessibility starts only after it came to the front (a browser's starts
// once it learns that the bus is asked for, which takes a while when it is busy starting) is
// followed from then on, and what is typed into it then is recorded.
TEST_P(DesktopCapture, AnApplicationThatJoinsTheBusLateIsFollowedOnceItDoes) {
    const TestApplication& target = GetParam();
    if (target.name != "GTK") GTEST_SKIP() << "a GTK application can start its accessibility late itself";
    const SessionFolder& session = *session_;
    // Its window is told active by the window manager alone, as it announces nothing itself.
    const std::unique_ptr<Child> windowManager = startWindowManager(session);
    std::unique_ptr<Child> app = session.launch(target, {"NO_AT_BRIDGE=1"});
    ASSERT_TRUE(waitFor(session.applicationOutput(target), "ready", 10s));
    Field single{app.get(), session.applicationOutput(target), "single", "", target.desktopID};
    std::unique_ptr<Child> program;
    ASSERT_NO_FATAL_FAILURE(startProgram(target, program));

    const size_t seen = session.trace().size();
    const std::string window = waitForWindow("--name '" + target.windowTitle + "'", 10s);
    ASSERT_FALSE(window.empty());
    ASSERT_TRUE(activateWindow(window));
    ASSERT_TRUE(session.waitForTrace("front bundle=" + target.desktopID, seen, 10s)) << session.trace();
    ASSERT_NO_FATAL_FAILURE(command(single, "join accessibility", "joined"));
    ASSERT_TRUE(session.waitForTrace("baseline bundle=" + target.desktopID + " role=AXTextField", seen, 20s))
        << session.trace().substr(seen);
    ASSERT_NO_FATAL_FAILURE(type(single, kGreeting));
    expectOneRecordTyped(*program, kGreeting);
}

// A call into an application that stopped answering waits on the program's own accessibility
// thread, never on the thread that answers its windows: while the application hangs for
// seconds and keys keep coming, every ping of the program's window comes back well within one
// time-out of such a call (80 ms, twice that for GTK), and what was typed is recorded once the
// application answers again.
TEST_P(DesktopCapture, TheWindowAnswersWhileTheApplicationHangs) {
    const SessionFolder& session = *session_;
    std::unique_ptr<Child> app;
    std::unique_ptr<Child> program;
    Field single;
    ASSERT_NO_FATAL_FAILURE(typeIntoRecordedField(app, program, single, "abc "));

    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    const Window window = programWindow();
    ASSERT_NE(window, 0U) << "the program shows its window";
    XSelectInput(display, DefaultRootWindow(display), StructureNotifyMask);

    const size_t seen = session.trace().size();
    const size_t answered = readFile(single.output).size();
    ASSERT_TRUE(app->send("stall 3000"));
    // Typed from another process, so that the pings go on meanwhile.
    ASSERT_EQ(run("xdotool type --delay 150 '" + std::string(kStalledText) + "' &"), 0);
    single.text += kStalledText;
    long sequence = 0;
    std::vector<double> roundTrips;
    const auto end = std::chrono::steady_clock::now() + 15s;
    while (readFile(single.output).find("stalled", answered) == std::string::npos &&
           std::chrono::steady_clock::now() < end) {
        const std::optional<double> trip = pingRoundTrip(display, window, ++sequence, 10s);
        ASSERT_TRUE(trip) << "the program's window answers a ping";
        roundTrips.push_back(*trip);
        pause(10ms);
    }
    XCloseDisplay(display);
    ASSERT_GT(roundTrips.size(), 10U) << "the application hung long enough to be pinged";
    const double longest = *std::max_element(roundTrips.begin(), roundTrips.end());
    EXPECT_LT(longest, 150.0) << "the longest wait of the window, in milliseconds, of " << roundTrips.size();
    ASSERT_NO_FATAL_FAILURE(expectText(single, seen));

    expectOneRecordTyped(*program, single.text);
}

}  // namespace

namespace brantle::desktop_session {
// Names the application in test output instead of dumping its bytes.
void PrintTo(const TestApplication& app, std::ostream* stream) {
    *stream << app.name;
}
}  // namespace brantle::desktop_session

namespace {

INSTANTIATE_TEST_SUITE_P(
    Toolkits, DesktopCapture, ::testing::Values(kGtk, kQt),
    [](const ::testing::TestParamInfo<TestApplication>& parameter) { return parameter.param.name; });

}  // namespace
