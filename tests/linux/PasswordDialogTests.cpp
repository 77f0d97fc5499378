// End-to-end: a password typed into zenity's dialogs from Debian (GTK 3) is never recorded,
// while the program records zenity in validation mode; an ordinary entry of zenity typed into
// afterwards is, so recording was live all along. zenity prints what was entered when the dialog
// is confirmed, so the test sees the secret arrive without reading the field.
// Runs inside scripts/headless-session.sh, which CTest starts.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "tests/linux/DesktopSession.h"
#include "tests/linux/JournalOnDisk.h"
#include "tests/linux/WindowManager.h"

namespace {

using namespace brantle::desktop_session;

constexpr const char* kSecret = "Hunter-Secret-5521";
constexpr const char* kOrdinary = "Ordinary words 3308";
// Debian's zenity installs no desktop entry; the test's own names it the way a desktop would
// (window class and program are both "zenity").
constexpr const char* kDesktopID = "zenity";

struct PasswordDialog {
    std::string name;
    std::vector<std::string> arguments;  // zenity's, before the title
    // The keys that confirm the dialog from its password field (xdotool key's).
    std::string confirm;
};

void PrintTo(const PasswordDialog& dialog, std::ostream* stream) {
    *stream << dialog.name;
}

class PasswordDialogStaysUnrecorded : public ::testing::TestWithParam<PasswordDialog> {};

TEST_P(PasswordDialogStaysUnrecorded, TheSecretNeverLandsAndTheNextEntryIsRecorded) {
    if (!std::getenv("DISPLAY") || !std::getenv("DBUS_SESSION_BUS_ADDRESS"))
        GTEST_SKIP() << "needs the session of scripts/headless-session.sh";
    const PasswordDialog& dialog = GetParam();
    const SessionFolder session(
        fs::temp_directory_path() /
        ("brantle-password-" + std::to_string(getpid()) + "-" + dialog.name));
    ASSERT_TRUE(prepareKeyboard(std::string(kSecret) + kOrdinary));
    const std::unique_ptr<Child> windowManager = startWindowManager(session);
    std::ofstream(session.root() / "data" / "applications" / (std::string(kDesktopID) + ".desktop"))
        << "[Desktop Entry]\nType=Application\nName=Zenity\nExec=/usr/bin/zenity\n";

    const std::unique_ptr<Child> program = session.startProgram(
        BRANTLE_PROGRAM, kDesktopID, withSanitizerSuppressions(BRANTLE_ASAN_SUPPRESSIONS));
    ASSERT_TRUE(session.waitForTrace("] start", 0, 30s))
        << readFile(session.programOutput()) << session.trace();

    // The password dialog: the program says why it does not record, and zenity prints the secret
    // once Return confirms it.
    const fs::path secretOutput = session.root() / "secret.out";
    std::vector<std::string> command{"/usr/bin/zenity"};
    command.insert(command.end(), dialog.arguments.begin(), dialog.arguments.end());
    command.emplace_back("--title=Brantle secret");
    Child secretDialog(command, secretOutput, session.environment());
    const std::string secretWindow = waitForWindow("--name 'Brantle secret'", 30s);
    ASSERT_FALSE(secretWindow.empty()) << readFile(secretOutput.string() + ".err");
    ASSERT_TRUE(activateWindow(secretWindow));
    ASSERT_TRUE(session.waitForTrace(std::string("front bundle=") + kDesktopID, 0, 30s))
        << session.trace();
    ASSERT_TRUE(session.waitForTrace("value=已暂停 · 密码输入", 0, 30s)) << session.trace();
    ASSERT_EQ(run(std::string("xdotool type --delay 30 '") + kSecret + "'"), 0);
    ASSERT_EQ(run("xdotool key " + dialog.confirm), 0);
    ASSERT_TRUE(waitFor(secretOutput, kSecret, 20s)) << "the dialog received the secret";

    // An ordinary entry of the same application afterwards is recorded.
    const size_t secretDone = session.trace().size();
    const fs::path ordinaryOutput = session.root() / "ordinary.out";
    Child ordinaryDialog({"/usr/bin/zenity", "--entry", "--title=Brantle ordinary"}, ordinaryOutput,
                         session.environment());
    const std::string ordinaryWindow = waitForWindow("--name 'Brantle ordinary'", 30s);
    ASSERT_FALSE(ordinaryWindow.empty()) << readFile(ordinaryOutput.string() + ".err");
    ASSERT_TRUE(activateWindow(ordinaryWindow));
    ASSERT_TRUE(session.waitForTrace(std::string("baseline bundle=") + kDesktopID, secretDone, 30s))
        << session.trace().substr(secretDone);
    ASSERT_EQ(run(std::string("xdotool type --delay 30 '") + kOrdinary + "'"), 0);
    const std::string sampled = std::string("sample bundle=") + kDesktopID +
                                " utf16=" + std::to_string(std::string(kOrdinary).size()) + " ";
    ASSERT_TRUE(session.waitForTrace(sampled, secretDone, 30s))
        << session.trace().substr(secretDone);
    ASSERT_EQ(run("xdotool key Return"), 0);
    ASSERT_TRUE(waitFor(ordinaryOutput, kOrdinary, 20s)) << "the entry received the text";

    // Stopping saves whatever the program still held.
    EXPECT_EQ(program->stop(20s), 0) << readFile(session.programOutput()) << session.trace();
    const std::string trace = session.trace();
    // GTK hands out a "●" for each character of a password field, so the secret itself could
    // not reach the journal even from a field that was read: one record, and no reading in the
    // trace, show that it was not.
    const std::string whilePassword = trace.substr(0, secretDone);
    EXPECT_EQ(whilePassword.find("baseline"), std::string::npos)
        << "the password field was read\n" << trace;
    EXPECT_EQ(whilePassword.find("sample"), std::string::npos)
        << "the password field was read\n" << trace;
    const std::vector<brantle::InputRecord> records = storedRecords(session.records());
    ASSERT_EQ(records.size(), 1U) << describeRecords(records);
    EXPECT_EQ(records[0].app.bundleID, kDesktopID);
    EXPECT_EQ(runsOf(records[0]), (Runs{{"input", kOrdinary}})) << describeRecords(records);
    // Nowhere the program writes, nor in what it printed.
    for (const char* folder : {"records", "config", "cache", "data", "home", "runtime"})
        EXPECT_FALSE(anyFileHolds(session.root() / folder, kSecret)) << folder;
    EXPECT_EQ((readFile(session.programOutput()) + trace).find(kSecret), std::string::npos);
    if (!HasFailure())
        fs::remove_all(session.root());
    else
        std::cerr << "kept for inspection: " << session.root() << "\n";
}

// The three dialogs of zenity that hide what is typed; each shows a GTK entry with the
// password role. Return in a form's field does not press OK: Tab goes to Cancel, then to OK.
INSTANTIATE_TEST_SUITE_P(
    Zenity, PasswordDialogStaysUnrecorded,
    ::testing::Values(PasswordDialog{"Password", {"--password"}, "Return"},
                      PasswordDialog{"HiddenEntry", {"--entry", "--hide-text"}, "Return"},
                      PasswordDialog{"FormsPassword", {"--forms", "--add-password=Secret"},
                                     "Tab Tab Return"}),
    [](const ::testing::TestParamInfo<PasswordDialog>& parameter) { return parameter.param.name; });

}  // namespace
