// End-to-end: what is typed into a real terminal from Debian (xterm, lxterminal) is never
// recorded, even while the program records that very application in validation mode. The
// terminal runs `cat` into a file, so the test sees the typing arrive without reading the
// screen; the program's status says why, whether the terminal is on the accessibility bus or
// only the window manager knows it is in front.
// Runs inside scripts/headless-session.sh, which CTest starts.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "tests/linux/DesktopSession.h"
#include "tests/linux/JournalOnDisk.h"
#include "tests/linux/WindowManager.h"

namespace {

using namespace brantle::desktop_session;

constexpr const char* kTyped = "Terminal-Words-7710 echo nothing";

struct Terminal {
    std::string name;
    std::string desktopID;      // as the program finds it from the installed entry
    std::string windowClass;
    std::string program;
};

void PrintTo(const Terminal& terminal, std::ostream* stream) {
    *stream << terminal.name;
}

class TerminalStaysUnrecorded : public ::testing::TestWithParam<Terminal> {};

TEST_P(TerminalStaysUnrecorded, NothingTypedIntoItLandsInTheJournal) {
    if (!std::getenv("DISPLAY") || !std::getenv("DBUS_SESSION_BUS_ADDRESS"))
        GTEST_SKIP() << "needs the session of scripts/headless-session.sh";
    const Terminal& terminal = GetParam();
    const SessionFolder session(fs::temp_directory_path() /
                                ("brantle-terminal-" + std::to_string(getpid()) + "-" + terminal.name));
    ASSERT_TRUE(prepareKeyboard(kTyped));
    const std::unique_ptr<Child> windowManager = startWindowManager(session);

    // The terminal runs only `cat`: nothing typed is run as a command.
    const fs::path received = session.root() / "received.txt";
    const fs::path reader = session.root() / "read.sh";
    std::ofstream(reader) << "#!/bin/sh\nexec cat > '" << received.string() << "'\n";
    fs::permissions(reader, fs::perms::owner_all);

    // The program's leaks are checked by the desktop capture test. Here, on a busy machine, the
    // terminal answers some accessibility calls after libatspi stopped waiting, and the pending
    // calls libdbus keeps for them are reported at exit from inside libdbus, with too few
    // frames to suppress.
    const std::unique_ptr<Child> program =
        session.startProgram(BRANTLE_PROGRAM, terminal.desktopID, withoutLeakCheck(BRANTLE_ASAN_SUPPRESSIONS));
    ASSERT_TRUE(session.waitForTrace("] start", 0, 30s)) << readFile(session.programOutput()) << session.trace();
    std::vector<std::string> variables = session.environment();
    Child application({terminal.program, "-e", reader.string()}, session.root() / "terminal.out", variables);
    const std::string window = waitForWindow("--class " + terminal.windowClass, 30s);
    ASSERT_FALSE(window.empty()) << readFile(session.root() / "terminal.out.err");
    const auto started = std::chrono::steady_clock::now();
    while (!fs::exists(received) && std::chrono::steady_clock::now() - started < 10s) pause(50ms);
    ASSERT_TRUE(fs::exists(received)) << "the terminal started its command";
    ASSERT_TRUE(activateWindow(window));
    ASSERT_TRUE(session.waitForTrace("front bundle=" + terminal.desktopID, 0, 30s)) << session.trace();
    ASSERT_TRUE(session.waitForTrace("value=当前输入框无法记录", 0, 30s)) << session.trace();

    ASSERT_EQ(run(std::string("xdotool type --delay 30 '") + kTyped + "'"), 0);
    ASSERT_EQ(run("xdotool key Return"), 0);
    ASSERT_TRUE(waitFor(received, kTyped, 20s)) << "the terminal received the typing";

    // Stopping saves whatever the program still held.
    EXPECT_EQ(program->stop(20s), 0) << readFile(session.programOutput()) << session.trace();
    const std::string trace = session.trace();
    EXPECT_EQ(trace.find("baseline bundle=" + terminal.desktopID), std::string::npos) << trace;
    EXPECT_EQ(trace.find("sample bundle=" + terminal.desktopID), std::string::npos) << trace;
    EXPECT_TRUE(storedRecords(session.records()).empty());
    EXPECT_FALSE(anyFileHolds(session.records(), "Terminal-Words-7710"));
    EXPECT_EQ((readFile(session.programOutput()) + trace).find("Terminal-Words-7710"), std::string::npos);
    if (!HasFailure()) fs::remove_all(session.root());
    else std::cerr << "kept for inspection: " << session.root() << "\n";
}

INSTANTIATE_TEST_SUITE_P(Terminals, TerminalStaysUnrecorded,
                         ::testing::Values(Terminal{"LXTerminal", "lxterminal", "lxterminal", "/usr/bin/lxterminal"},
                                           Terminal{"XTerm", "debian-xterm", "xterm", "/usr/bin/xterm"}),
                         [](const ::testing::TestParamInfo<Terminal>& parameter) { return parameter.param.name; });

}  // namespace
