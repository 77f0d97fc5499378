// End-to-end with real rich-text editors from Debian: a web page's editable section in
// firefox-esr and chromium, Thunderbird's compose body and LibreOffice Writer's document. Each
// is one field however many paragraphs it holds: one stretch of writing across paragraphs is
// one record, a Ctrl+V paste in it is marked as paste, text typed after switching to another
// window and back is recorded, and the embedded-object characters the editors put where their
// paragraphs stand never reach the journal. A window manager (openbox) runs so that windows can
// be activated; `brantle` runs in validation mode for the editor. Runs inside
// scripts/headless-session.sh, which CTest starts.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "Core/RecordExport.h"
#include "tests/linux/Browsers.h"
#include "tests/linux/DesktopSession.h"
#include "tests/linux/JournalOnDisk.h"
#include "tests/linux/Thunderbird.h"
#include "tests/linux/WindowManager.h"
#include "tests/linux/Writer.h"

namespace {

using namespace brantle::desktop_session;

// Short words only: Writer offers to complete words of eight letters or more, and capitals
// where a sentence starts, which would change what the test typed.
constexpr const char* kFirstLine = "Hello there";
constexpr const char* kSecondLine = "Next line here";
constexpr const char* kClip = " pasted words";
constexpr const char* kAfterReturning = " Back again";
constexpr const char* kEmbeddedObjectCharacter = "\xEF\xBF\xBC";  // U+FFFC in UTF-8

struct Editor {
    std::string name;
    std::string desktopID;
    // The window's name once it shows the document, as xdotool searches it.
    std::string windowName;
    // The command that starts the editor with its document; `folder` is the test's own.
    std::vector<std::string> (*command)(const fs::path& folder);
};

void PrintTo(const Editor& editor, std::ostream* stream) {
    *stream << editor.name;
}

// A page whose only content is an empty editable section with the focus; its title is
// "Brantle rich text" and, once typed into, the number of characters typed.
fs::path writeEditablePage(const fs::path& folder) {
    const fs::path page = folder / "editor.html";
    std::ofstream(page) << "<!doctype html><html><head><meta charset=\"utf-8\"><title>Brantle "
                           "rich text</title></head><body><div id=\"editor\" contenteditable=\"true\" "
                           "autofocus oninput=\"document.title = 'Brantle rich text ' + "
                           "this.textContent.length\"></div><script>"
                           "document.getElementById('editor').focus()</script></body></html>\n";
    return page;
}

std::vector<std::string> firefoxEditor(const fs::path& folder) {
    return firefoxCommand(makeBrowserProfile(folder), "file://" + writeEditablePage(folder).string(),
                          false);
}

std::vector<std::string> chromiumEditor(const fs::path& folder) {
    return chromiumCommand(makeBrowserProfile(folder), "file://" + writeEditablePage(folder).string(),
                           false);
}

std::vector<std::string> thunderbirdEditor(const fs::path& folder) {
    return thunderbirdComposeCommand(folder, "Brantle rich text");
}

std::vector<std::string> writerEditor(const fs::path& folder) {
    return writerCommand(folder);
}

const Editor kFirefoxEditor{"Firefox", "firefox-esr", "Brantle rich text", firefoxEditor};
const Editor kChromiumEditor{"Chromium", "chromium", "Brantle rich text", chromiumEditor};
const Editor kThunderbird{"Thunderbird", "thunderbird", "Write: Brantle rich text", thunderbirdEditor};
const Editor kWriter{"Writer", "libreoffice-writer", "LibreOffice Writer", writerEditor};

class RichTextCapture : public ::testing::TestWithParam<Editor> {
  protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY") || !std::getenv("DBUS_SESSION_BUS_ADDRESS"))
            GTEST_SKIP() << "needs the session of scripts/headless-session.sh";
        session_.emplace(fs::temp_directory_path() /
                         ("brantle-rich-text-" + std::to_string(getpid()) + "-" + GetParam().name));
        ASSERT_TRUE(prepareKeyboard(std::string(kFirstLine) + kSecondLine + kAfterReturning));
        windowManager_ = startWindowManager(*session_);
    }
    void TearDown() override {
        other_.reset();
        editor_.reset();
        clipboard_.reset();
        windowManager_.reset();
        if (!session_) return;
        if (HasFailure()) {
            std::cerr << "kept for inspection: " << session_->root() << "\n";
        } else {
            fs::remove_all(session_->root());
        }
    }

    // Types `text` and waits until the program has read the editor at `length` UTF-16 units.
    void typeAndWait(const std::string& keys, size_t length, size_t since) {
        ASSERT_EQ(run(keys), 0);
        const std::string sampled = "sample bundle=" + GetParam().desktopID +
                                    " utf16=" + std::to_string(length) + " ";
        ASSERT_TRUE(session_->waitForTrace(sampled, since, 30s))
            << "expected " << sampled << "\n" << session_->trace().substr(since);
    }

    // Waits until the program's latest status says it records the editor. The program may
    // also have found the editor again while the other window was coming to the front (that
    // window is not on the accessibility bus), and then records it still.
    bool waitUntilRecording(std::chrono::milliseconds limit) const {
        const std::string recording = "status bundle=" + GetParam().desktopID + " value=正在记录";
        const auto end = std::chrono::steady_clock::now() + limit;
        do {
            const std::string trace = session_->trace();
            const size_t latest = trace.rfind("] status ");
            if (latest != std::string::npos && trace.compare(latest + 2, recording.size(), recording) == 0)
                return true;
            pause(20ms);
        } while (std::chrono::steady_clock::now() < end);
        return false;
    }

    std::optional<SessionFolder> session_;
    std::unique_ptr<Child> windowManager_;
    std::unique_ptr<Child> clipboard_;
    std::unique_ptr<Child> editor_;
    std::unique_ptr<Child> other_;
};

TEST_P(RichTextCapture, OneRecordAcrossParagraphsAndTextAfterReturning) {
    const Editor& editor = GetParam();
    const SessionFolder& session = *session_;
    clipboard_ = ownClipboard(session.root(), kClip);
    ASSERT_TRUE(clipboard_) << "xclip holds the clipboard";
    std::unique_ptr<Child> program =
        session.startProgram(BRANTLE_PROGRAM, editor.desktopID, withoutLeakCheck(BRANTLE_ASAN_SUPPRESSIONS));
    ASSERT_TRUE(session.waitForTrace("] start", 0, 30s))
        << readFile(session.programOutput()) << session.trace();

    // The editor starts (Writer takes a while) and its editable part is followed as a text
    // area: until then nothing is typed.
    size_t seen = session.trace().size();
    editor_ = std::make_unique<Child>(editor.command(session.root()), session.root() / "editor.out",
                                      session.environment());
    const std::string window = waitForWindow("--name '" + editor.windowName + "'", 120s);
    ASSERT_FALSE(window.empty()) << readFile(session.root() / "editor.out.err");
    ASSERT_TRUE(activateWindow(window));
    const std::string followed = "baseline bundle=" + editor.desktopID + " role=AXTextArea";
    ASSERT_TRUE(session.waitForTrace(followed, seen, 120s)) << session.trace().substr(seen);

    // Two paragraphs and a paste.
    const std::string first = kFirstLine;
    const std::string both = first + "\n" + kSecondLine;
    const std::string pasted = both + kClip;
    ASSERT_NO_FATAL_FAILURE(typeAndWait("xdotool type --delay 40 '" + first + "'", first.size(), seen));
    ASSERT_NO_FATAL_FAILURE(typeAndWait(std::string("xdotool key Return type --delay 40 '") +
                                            kSecondLine + "'",
                                        both.size(), seen));
    ASSERT_NO_FATAL_FAILURE(typeAndWait("xdotool key ctrl+v", pasted.size(), seen));

    // Another window in front closes the record; back in the editor, typing goes on in a
    // record of its own.
    other_ = std::make_unique<Child>(std::vector<std::string>{"/usr/bin/xterm"},
                                     session.root() / "xterm.out", session.environment());
    ASSERT_TRUE(activateWindow(waitForWindow("--class xterm", 30s)));
    std::vector<brantle::InputRecord> saved;
    const auto closedUntil = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < closedUntil) {
        saved = storedRecords(session.records());
        if (saved.size() == 1 && saved.front().isFinal) break;
        pause(100ms);
    }
    ASSERT_EQ(saved.size(), 1U) << describeRecords(saved);
    EXPECT_TRUE(saved.front().isFinal) << "another window in front ends the record";

    seen = session.trace().size();
    ASSERT_TRUE(activateWindow(window));
    ASSERT_TRUE(waitUntilRecording(30s)) << session.trace().substr(seen);
    const std::string all = pasted + kAfterReturning;
    ASSERT_NO_FATAL_FAILURE(
        typeAndWait(std::string("xdotool type --delay 40 '") + kAfterReturning + "'", all.size(), seen));

    EXPECT_EQ(program->stop(20s), 0) << readFile(session.programOutput()) << session.trace();
    const std::vector<brantle::InputRecord> records = storedRecords(session.records());
    ASSERT_EQ(records.size(), 2U) << describeRecords(records);
    EXPECT_EQ(records[0].app.bundleID, editor.desktopID);
    EXPECT_EQ(runsOf(records[0]), (Runs{{"input", both}, {"paste", kClip}})) << describeRecords(records);
    EXPECT_EQ(runsOf(records[1]), (Runs{{"input", kAfterReturning}})) << describeRecords(records);
    EXPECT_FALSE(anyFileHolds(session.records(), kEmbeddedObjectCharacter));
}

// The program started while the editor holds text already: its window takes the focus, and once
// the editor is in front again what it held is the field's starting text, not typing.
TEST_P(RichTextCapture, TextTheEditorHeldBeforeTheProgramStartedIsNotTyping) {
    const Editor& editor = GetParam();
    const SessionFolder& session = *session_;
    editor_ = std::make_unique<Child>(editor.command(session.root()), session.root() / "editor.out",
                                      session.environment());
    const std::string window = waitForWindow("--name '" + editor.windowName + "'", 120s);
    ASSERT_FALSE(window.empty()) << readFile(session.root() / "editor.out.err");
    ASSERT_TRUE(activateWindow(window));
    ASSERT_EQ(run(std::string("xdotool type --delay 40 '") + kFirstLine + "'"), 0);

    std::unique_ptr<Child> program =
        session.startProgram(BRANTLE_PROGRAM, editor.desktopID, withoutLeakCheck(BRANTLE_ASAN_SUPPRESSIONS));
    ASSERT_TRUE(session.waitForTrace("] start", 0, 30s)) << readFile(session.programOutput()) << session.trace();
    ASSERT_FALSE(waitForWindow("--name '^Brantle$'", 30s).empty()) << "the program's window";
    ASSERT_TRUE(activateWindow(window));
    // The editor may still have been loading while the first keys came (Writer): the starting
    // text is whatever it shows by then.
    const std::string followed = "baseline bundle=" + editor.desktopID + " role=AXTextArea utf16=";
    ASSERT_TRUE(session.waitForTrace(followed, 0, 120s)) << readFile(session.programOutput()) << session.trace();
    const std::string trace = session.trace();
    const size_t starting = std::stoul(trace.substr(trace.find(followed) + followed.size()));
    ASSERT_NO_FATAL_FAILURE(typeAndWait(std::string("xdotool type --delay 40 '") + kAfterReturning + "'",
                                        starting + std::string(kAfterReturning).size(), 0));

    EXPECT_EQ(program->stop(20s), 0) << readFile(session.programOutput()) << session.trace();
    const std::vector<brantle::InputRecord> records = storedRecords(session.records());
    ASSERT_EQ(records.size(), 1U) << describeRecords(records);
    EXPECT_EQ(runsOf(records[0]), (Runs{{"input", kAfterReturning}})) << describeRecords(records);
}

// The same editor in a private window: never read, nothing recorded.
class PrivateRichText : public RichTextCapture {};

TEST_P(PrivateRichText, NothingTypedIntoAnEditorOfAPrivateWindowIsRecorded) {
    const Editor& editor = GetParam();
    const SessionFolder& session = *session_;
    std::unique_ptr<Child> program =
        session.startProgram(BRANTLE_PROGRAM, editor.desktopID, withoutLeakCheck(BRANTLE_ASAN_SUPPRESSIONS));
    ASSERT_TRUE(session.waitForTrace("] start", 0, 30s))
        << readFile(session.programOutput()) << session.trace();
    const Browser browser = editor.name == "Firefox" ? kFirefox : kChromium;
    editor_ = std::make_unique<Child>(
        browser.command(makeBrowserProfile(session.root()),
                        "file://" + writeEditablePage(session.root()).string(), true),
        session.root() / "editor.out", session.environment());
    // Activated once Firefox's window title (the same as its accessible name) says it is
    // private; Chromium's window manager title never says so.
    const std::string name =
        editor.name == "Firefox" ? editor.windowName + ".*Private Browsing" : editor.windowName;
    const std::string window = waitForWindow("--name '" + name + "'", 120s);
    ASSERT_FALSE(window.empty()) << readFile(session.root() / "editor.out.err");
    ASSERT_TRUE(activateWindow(window));
    ASSERT_TRUE(session.waitForTrace("value=已暂停 · 隐私窗口", 0, 60s)) << session.trace();

    // The page counts what reached it, so the test knows the typing arrived without reading
    // the field.
    const std::string typed = kFirstLine;
    ASSERT_EQ(run("xdotool type --delay 40 '" + typed + "'"), 0);
    ASSERT_FALSE(waitForWindow("--name 'Brantle rich text " + std::to_string(typed.size()) + "'", 30s)
                     .empty())
        << "the page shows every character typed";

    EXPECT_EQ(program->stop(20s), 0) << readFile(session.programOutput()) << session.trace();
    const std::string trace = session.trace();
    EXPECT_EQ(trace.find("baseline"), std::string::npos) << trace;
    EXPECT_EQ(trace.find("sample"), std::string::npos) << trace;
    EXPECT_TRUE(storedRecords(session.records()).empty());
    EXPECT_FALSE(anyFileHolds(session.records(), typed));
}

INSTANTIATE_TEST_SUITE_P(Browsers, PrivateRichText, ::testing::Values(kFirefoxEditor, kChromiumEditor),
                         [](const ::testing::TestParamInfo<Editor>& parameter) {
                             return parameter.param.name;
                         });

INSTANTIATE_TEST_SUITE_P(Editors, RichTextCapture,
                         ::testing::Values(kFirefoxEditor, kChromiumEditor, kThunderbird, kWriter),
                         [](const ::testing::TestParamInfo<Editor>& parameter) {
                             return parameter.param.name;
                         });

}  // namespace
