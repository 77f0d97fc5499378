// End-to-end with the real browsers from Debian (firefox-esr and chromium): nothing typed into a
// private window is recorded, while a normal window of the same browser process is; and after
// ordinary use (menus and the find bar opened and closed, pages closed) the program is idle. A
// window manager (openbox) runs so that windows can be activated; `brantle` runs in validation
// mode for the browser. The page's title counts the characters of its text area, so the test
// sees typing arrive without reading the field. Runs inside scripts/headless-session.sh, which
// CTest starts.
#include <gtest/gtest.h>
#include <unistd.h>

#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "Core/RecordExport.h"
#include "tests/linux/Browsers.h"
#include "tests/linux/DesktopSession.h"
#include "tests/linux/JournalOnDisk.h"
#include "tests/linux/WindowManager.h"

namespace {

using namespace brantle::desktop_session;

constexpr const char* kNormalText = "kept in a normal window";
constexpr const char* kMoreText = " and more";
constexpr const char* kPrivateText = "Private-Words-5531";
constexpr const char* kPrivateStatus = "value=已暂停 · 隐私窗口";

// Waits until a window whose name contains `name` exists; its id, or empty.
std::string waitForWindowNamed(const std::string& name, std::chrono::milliseconds limit) {
    return waitForWindow("--name '" + name + "'", limit);
}

// A page with one focused text area; its title is `label` and the number of characters in it.
void writePage(const fs::path& file, const std::string& label) {
    std::ofstream(file) << "<!doctype html><html><head><meta charset=\"utf-8\"><title>" << label
                        << " 0</title></head><body><textarea autofocus oninput=\"document.title='"
                        << label << " ' + this.value.length\"></textarea></body></html>\n";
}

// The processor time a process has used so far, user and system together.
std::chrono::duration<double> processorTime(pid_t pid) {
    const std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
    // The command name may hold spaces: fields are counted after its closing parenthesis.
    std::istringstream rest(stat.substr(stat.rfind(')') + 1));
    std::vector<std::string> fields;
    for (std::string field; rest >> field;) fields.push_back(field);
    // utime and stime, the 14th and 15th fields, are the 12th and 13th after the name.
    if (fields.size() < 13) return std::chrono::duration<double>(-1);
    const double ticks = std::stod(fields[11]) + std::stod(fields[12]);
    return std::chrono::duration<double>(ticks / static_cast<double>(sysconf(_SC_CLK_TCK)));
}

class BrowserCapture : public ::testing::TestWithParam<Browser> {
  protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY") || !std::getenv("DBUS_SESSION_BUS_ADDRESS"))
            GTEST_SKIP() << "needs the session of scripts/headless-session.sh";
        const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        session_.emplace(fs::temp_directory_path() /
                         ("brantle-browser-" + std::to_string(getpid()) + "-" +
                          test.substr(test.rfind('/') + 1) + "-" + test.substr(0, test.find('/'))));
        ASSERT_TRUE(prepareKeyboard(std::string(kNormalText) + kMoreText + kPrivateText +
                                    "HiddenRevealed"));
        windowManager_ = startWindowManager(*session_);
    }
    void TearDown() override {
        browser_.reset();
        windowManager_.reset();
        if (!session_) return;
        if (HasFailure()) {
            std::cerr << "kept for inspection: " << session_->root() << "\n";
        } else {
            fs::remove_all(session_->root());
        }
    }

    // Raises the window named `name` and gives it the keyboard focus.
    void activate(const std::string& name) {
        const std::string window = waitForWindowNamed(name, 10s);
        ASSERT_FALSE(window.empty()) << "a window named " << name;
        ASSERT_TRUE(activateWindow(window));
    }
    // Types into the focused window and waits until the page counts `total` characters.
    void type(const std::string& text, const std::string& label, size_t total) {
        ASSERT_EQ(run("xdotool type --delay 40 '" + text + "'"), 0);
        ASSERT_FALSE(waitForWindowNamed(label + " " + std::to_string(total), 20s).empty())
            << "the " << label << " page shows every character typed";
    }

    fs::path makeProfile() const { return makeBrowserProfile(session_->root()); }
    // The program recording the browser. Its leaks are checked by the desktop capture test.
    std::unique_ptr<Child> startProgram() const {
        return session_->startProgram(BRANTLE_PROGRAM, GetParam().desktopID,
                                      withoutLeakCheck(BRANTLE_ASAN_SUPPRESSIONS));
    }

    std::optional<SessionFolder> session_;
    std::unique_ptr<Child> windowManager_;
    std::unique_ptr<Child> browser_;
};

TEST_P(BrowserCapture, NothingTypedInAPrivateWindowIsRecorded) {
    const Browser& browser = GetParam();
    const SessionFolder& session = *session_;
    const fs::path normalPage = session.root() / "normal.html";
    const fs::path privatePage = session.root() / "private.html";
    writePage(normalPage, "Brantle normal");
    writePage(privatePage, "Brantle private");
    const fs::path profile = makeProfile();
    std::unique_ptr<Child> program = startProgram();
    ASSERT_TRUE(session.waitForTrace("] start", 0, 30s))
        << readFile(session.programOutput()) << session.trace();

    browser_ =
        std::make_unique<Child>(browser.command(profile, "file://" + normalPage.string(), false),
                                session.root() / "browser.out", session.environment());
    ASSERT_FALSE(waitForWindowNamed("Brantle normal 0", 60s).empty())
        << readFile(session.root() / "browser.out.err");
    Child handOver(browser.command(profile, "file://" + privatePage.string(), true),
                   session.root() / "hand-over.out", session.environment());
    ASSERT_FALSE(waitForWindowNamed("Brantle private 0", 60s).empty())
        << readFile(session.root() / "hand-over.out.err");

    // The normal window is recorded.
    size_t seen = session.trace().size();
    ASSERT_NO_FATAL_FAILURE(activate("Brantle normal"));
    ASSERT_TRUE(session.waitForTrace("baseline bundle=" + browser.desktopID, seen, 30s))
        << session.trace().substr(seen);
    ASSERT_NO_FATAL_FAILURE(type(kNormalText, "Brantle normal", std::string(kNormalText).size()));
    const std::string sampled = "sample bundle=" + browser.desktopID +
                                " utf16=" + std::to_string(std::string(kNormalText).size()) + " ";
    ASSERT_TRUE(session.waitForTrace(sampled, seen, 10s)) << session.trace().substr(seen);

    // The private window: the open record closes, and its field is never read.
    seen = session.trace().size();
    ASSERT_NO_FATAL_FAILURE(activate("Brantle private"));
    ASSERT_TRUE(session.waitForTrace(kPrivateStatus, seen, 30s)) << session.trace().substr(seen);
    ASSERT_NO_FATAL_FAILURE(
        type(kPrivateText, "Brantle private", std::string(kPrivateText).size()));
    const auto closedUntil = std::chrono::steady_clock::now() + 10s;
    std::vector<brantle::InputRecord> saved;
    while (std::chrono::steady_clock::now() < closedUntil) {
        saved = storedRecords(session.records());
        if (saved.size() == 1 && saved.front().isFinal) break;
        pause(100ms);
    }
    ASSERT_EQ(saved.size(), 1U);
    EXPECT_TRUE(saved.front().isFinal) << "focus moving into the private window ends the record";

    // Back in the normal window, recording goes on.
    const size_t privateEnd = session.trace().size();
    ASSERT_NO_FATAL_FAILURE(activate("Brantle normal"));
    ASSERT_TRUE(session.waitForTrace("baseline bundle=" + browser.desktopID, privateEnd, 30s))
        << session.trace().substr(privateEnd);
    const size_t total = std::string(kNormalText).size() + std::string(kMoreText).size();
    ASSERT_NO_FATAL_FAILURE(type(kMoreText, "Brantle normal", total));
    ASSERT_TRUE(session.waitForTrace(
        "sample bundle=" + browser.desktopID + " utf16=" + std::to_string(total) + " ", privateEnd,
        10s));

    EXPECT_EQ(program->stop(20s), 0) << readFile(session.programOutput()) << session.trace();

    const std::string trace = session.trace();
    const std::string whilePrivate = trace.substr(seen, privateEnd - seen);
    EXPECT_EQ(whilePrivate.find("baseline"), std::string::npos) << whilePrivate;
    EXPECT_EQ(whilePrivate.find("sample"), std::string::npos) << whilePrivate;

    const std::vector<brantle::InputRecord> records = storedRecords(session.records());
    ASSERT_EQ(records.size(), 2U);
    EXPECT_EQ(records[0].app.bundleID, browser.desktopID);
    EXPECT_EQ(records[0].text(), kNormalText);
    EXPECT_EQ(records[1].text(), kMoreText);
    EXPECT_FALSE(anyFileHolds(session.records(), kPrivateText));
    EXPECT_EQ((readFile(session.programOutput()) + trace).find(kPrivateText), std::string::npos);
}

// A web form's "show password" switches the field's type to text; what is typed after is as
// secret as what came before.
TEST_P(BrowserCapture, AShownPasswordStaysSecret) {
    const Browser& browser = GetParam();
    const SessionFolder& session = *session_;
    const fs::path page = session.root() / "password.html";
    // The page shows the password once it holds six characters, and counts them in its title;
    // a text area follows it.
    std::ofstream(page) << "<!doctype html><html><head><meta charset=\"utf-8\"><title>Brantle pw "
                           "0</title></head><body><input type=\"password\" autofocus "
                           "oninput=\"if (this.value.length == 6) this.type = 'text'; "
                           "document.title = 'Brantle pw ' + this.value.length\"><textarea "
                           "oninput=\"document.title = 'Brantle after ' + this.value.length\">"
                           "</textarea></body></html>\n";
    const fs::path profile = makeProfile();
    std::unique_ptr<Child> program = startProgram();
    ASSERT_TRUE(session.waitForTrace("] start", 0, 30s))
        << readFile(session.programOutput()) << session.trace();
    // The window manager may hand the new window the focus by itself.
    const size_t seen = session.trace().size();
    browser_ = std::make_unique<Child>(browser.command(profile, "file://" + page.string(), false),
                                       session.root() / "browser.out", session.environment());
    ASSERT_FALSE(waitForWindowNamed("Brantle pw 0", 60s).empty())
        << readFile(session.root() / "browser.out.err");
    ASSERT_NO_FATAL_FAILURE(activate("Brantle pw"));
    ASSERT_TRUE(session.waitForTrace("value=已暂停 · 密码输入", seen, 30s))
        << session.trace().substr(seen);
    ASSERT_NO_FATAL_FAILURE(type("Hidden", "Brantle pw", 6));
    ASSERT_NO_FATAL_FAILURE(type("Revealed", "Brantle pw", 14));
    // The text area after it is recorded: by then the program has handled everything before.
    const size_t typed = session.trace().size();
    ASSERT_EQ(run("xdotool key Tab"), 0);
    ASSERT_TRUE(session.waitForTrace("baseline bundle=" + browser.desktopID, typed, 20s))
        << session.trace().substr(seen);
    ASSERT_NO_FATAL_FAILURE(type("x", "Brantle after", 1));
    ASSERT_TRUE(session.waitForTrace("sample bundle=" + browser.desktopID + " utf16=1 ", typed, 20s))
        << session.trace().substr(seen);

    EXPECT_EQ(program->stop(20s), 0) << readFile(session.programOutput()) << session.trace();
    const std::vector<brantle::InputRecord> records = storedRecords(session.records());
    ASSERT_EQ(records.size(), 1U);
    EXPECT_EQ(records[0].text(), "x");
    EXPECT_FALSE(anyFileHolds(session.records(), "Revealed"));
    EXPECT_FALSE(anyFileHolds(session.records(), "Hidden"));
}

// Objects the browser throws away (menus, the find bar, a closed tab's page) must not keep the
// program busy: libatspi announces each object it releases as gone, and taking that
// announcement up again would release it again, and so on for ever.
TEST_P(BrowserCapture, IdleAfterMenusAndTheFindBarOpenedAndClosed) {
    const Browser& browser = GetParam();
    const SessionFolder& session = *session_;
    const fs::path page = session.root() / "page.html";
    const fs::path otherPage = session.root() / "other.html";
    writePage(page, "Brantle idle");
    writePage(otherPage, "Brantle closed");
    const fs::path profile = makeProfile();
    std::unique_ptr<Child> program = startProgram();
    ASSERT_TRUE(session.waitForTrace("] start", 0, 30s))
        << readFile(session.programOutput()) << session.trace();
    // The window manager may hand the new window the focus by itself.
    size_t seen = session.trace().size();
    browser_ = std::make_unique<Child>(browser.command(profile, "file://" + page.string(), false),
                                       session.root() / "browser.out", session.environment());
    ASSERT_FALSE(waitForWindowNamed("Brantle idle 0", 60s).empty())
        << readFile(session.root() / "browser.out.err");
    ASSERT_NO_FATAL_FAILURE(activate("Brantle idle"));
    ASSERT_TRUE(session.waitForTrace("baseline bundle=" + browser.desktopID, seen, 30s))
        << session.trace().substr(seen);
    ASSERT_NO_FATAL_FAILURE(type("some words", "Brantle idle", 10));

    // A second page opened in a window of its own and closed again, then the menu bar's first
    // menu and the find bar, each opened and closed.
    Child second(browser.command(profile, "file://" + otherPage.string(), false),
                 session.root() / "second.out", session.environment());
    ASSERT_NO_FATAL_FAILURE(activate("Brantle closed 0"));
    ASSERT_EQ(run("xdotool key ctrl+w"), 0);
    const auto closedUntil = std::chrono::steady_clock::now() + 30s;
    while (!output("xdotool search --name 'Brantle closed'").empty() &&
           std::chrono::steady_clock::now() < closedUntil) {
        pause(100ms);
    }
    ASSERT_TRUE(output("xdotool search --name 'Brantle closed'").empty()) << "the page closed";
    ASSERT_NO_FATAL_FAILURE(activate("Brantle idle"));
    for (const char* keys : {"alt+f", "Escape", "Escape", "ctrl+f", "Escape"}) {
        ASSERT_EQ(run(std::string("xdotool key ") + keys), 0);
        pause(500ms);
    }

    // Ten seconds with nothing happening: a program at rest polls a little, no more.
    const auto used = processorTime(program->pid());
    const auto start = std::chrono::steady_clock::now();
    pause(10s);
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    const double share = (processorTime(program->pid()) - used) / elapsed;
    EXPECT_LT(share, 0.03) << "share of one core used while idle";
    std::cout << "idle processor share: " << share << "\n";

    EXPECT_EQ(program->stop(20s), 0) << readFile(session.programOutput()) << session.trace();
}

// Chromium started without its page accessibility shows nothing that could be read: the status
// says to restart it, instead of waiting for input that will never be seen.
class ChromiumWithoutPageAccessibility : public BrowserCapture {};

TEST_P(ChromiumWithoutPageAccessibility, TheStatusSaysToRestartIt) {
    const SessionFolder& session = *session_;
    const fs::path page = session.root() / "page.html";
    writePage(page, "Brantle plain");
    std::vector<std::string> command = chromiumCommand(makeProfile(), "file://" + page.string(), false);
    std::erase(command, std::string("--force-renderer-accessibility"));
    std::unique_ptr<Child> program = startProgram();
    ASSERT_TRUE(session.waitForTrace("] start", 0, 30s))
        << readFile(session.programOutput()) << session.trace();
    browser_ = std::make_unique<Child>(command, session.root() / "browser.out", session.environment());
    ASSERT_NO_FATAL_FAILURE(activate("Brantle plain"));
    // Named as its desktop entry names it.
    EXPECT_TRUE(session.waitForTrace("status bundle=chromium value=重新启动 Chromium Web Browser 后可记录", 0, 60s))
        << session.trace();
    EXPECT_EQ(program->stop(20s), 0) << readFile(session.programOutput()) << session.trace();
}

// Firefox started while accessibility was off never joins the accessibility bus; the window
// manager still says it is in front, and the status says to restart it.
class FirefoxWithoutAccessibility : public BrowserCapture {};

TEST_P(FirefoxWithoutAccessibility, TheStatusSaysToRestartIt) {
    const SessionFolder& session = *session_;
    const fs::path page = session.root() / "page.html";
    writePage(page, "Brantle plain");
    std::unique_ptr<Child> program = startProgram();
    ASSERT_TRUE(session.waitForTrace("] start", 0, 30s))
        << readFile(session.programOutput()) << session.trace();
    std::vector<std::string> environment = session.environment();
    environment.emplace_back("GNOME_ACCESSIBILITY=0");
    browser_ = std::make_unique<Child>(firefoxCommand(makeProfile(), "file://" + page.string(), false),
                                       session.root() / "browser.out", environment);
    ASSERT_NO_FATAL_FAILURE(activate("Brantle plain"));
    EXPECT_TRUE(session.waitForTrace("status bundle=firefox-esr value=重新启动 Firefox ESR 后可记录", 0, 60s))
        << session.trace();
    EXPECT_EQ(program->stop(20s), 0) << readFile(session.programOutput()) << session.trace();
}

INSTANTIATE_TEST_SUITE_P(Browsers, ChromiumWithoutPageAccessibility, ::testing::Values(kChromium),
                         [](const ::testing::TestParamInfo<Browser>& parameter) {
                             return parameter.param.name;
                         });

INSTANTIATE_TEST_SUITE_P(Browsers, FirefoxWithoutAccessibility, ::testing::Values(kFirefox),
                         [](const ::testing::TestParamInfo<Browser>& parameter) {
                             return parameter.param.name;
                         });

INSTANTIATE_TEST_SUITE_P(Browsers, BrowserCapture, ::testing::Values(kFirefox, kChromium),
                         [](const ::testing::TestParamInfo<Browser>& parameter) {
                             return parameter.param.name;
                         });

}  // namespace
