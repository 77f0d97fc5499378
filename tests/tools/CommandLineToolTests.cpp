// Runs the built brantle-cli as a user would and checks what it prints and exits with.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <sys/un.h>

#include <cstring>

#include "Core/RecordExport.h"
#include "Core/TimeZones.h"
#include "StoreTestSupport.h"

namespace brantle {
namespace {

namespace fs = std::filesystem;
using testing::readFile;
using testing::recordOn;
using testing::TemporaryFolder;
using testing::writeFile;

struct CliRun {
    int status = -1;
    std::string out;
    std::string err;
};

// Where the child's standard output goes: a file read back afterwards, /dev/full, or a
// terminal (a pseudo-terminal whose other end is read back).
enum class Output { file, full, terminal };

class CommandLineToolTest : public ::testing::Test {
protected:
    CliRun cli(std::vector<std::string> arguments, Output output = Output::file, const fs::path& workingFolder = {}) {
        const fs::path outFile = folder.path() / "stdout";
        const fs::path errFile = folder.path() / "stderr";
        int terminal = -1;
        std::string terminalName;
        if (output == Output::terminal) {
            terminal = ::posix_openpt(O_RDWR | O_NOCTTY);
            if (terminal < 0 || ::grantpt(terminal) != 0 || ::unlockpt(terminal) != 0) return CliRun{};
            terminalName = ::ptsname(terminal);
            termios settings{};
            ::tcgetattr(terminal, &settings);
            ::cfmakeraw(&settings);  // bytes as written, no line-end translation
            ::tcsetattr(terminal, TCSANOW, &settings);
        }
        const pid_t child = ::fork();
        if (child == 0) {
            const int out = output == Output::file   ? ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600)
                            : output == Output::full ? ::open("/dev/full", O_WRONLY)
                                                     : ::open(terminalName.c_str(), O_WRONLY | O_NOCTTY);
            const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(out, 1);
            ::dup2(err, 2);
            if (!workingFolder.empty() && ::chdir(workingFolder.c_str()) != 0) ::_exit(126);
            std::vector<char*> argv{const_cast<char*>(BRANTLE_CLI_PATH)};
            for (std::string& argument : arguments) argv.push_back(argument.data());
            argv.push_back(nullptr);
            ::execv(BRANTLE_CLI_PATH, argv.data());
            ::_exit(127);
        }
        std::string shown;
        if (terminal >= 0) {
            // Read while the child writes, so it never waits on a full terminal buffer.
            char buffer[4096];
            for (;;) {
                pollfd ready{terminal, POLLIN, 0};
                if (::poll(&ready, 1, 100) > 0) {
                    const ssize_t n = ::read(terminal, buffer, sizeof buffer);
                    if (n > 0) {
                        shown.append(buffer, static_cast<size_t>(n));
                        continue;
                    }
                }
                if (::waitpid(child, nullptr, WNOHANG) == child) break;
            }
            while (true) {  // what is left once the child is gone
                pollfd ready{terminal, POLLIN, 0};
                if (::poll(&ready, 1, 0) <= 0) break;
                const ssize_t n = ::read(terminal, buffer, sizeof buffer);
                if (n <= 0) break;
                shown.append(buffer, static_cast<size_t>(n));
            }
            ::close(terminal);
            return CliRun{0, shown, readFile(errFile)};  // the status is not kept here
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        return CliRun{WIFEXITED(status) ? WEXITSTATUS(status) : -1,
                      output == Output::file ? readFile(outFile) : "", readFile(errFile)};
    }

    CliRun cliOnData(std::vector<std::string> arguments, Output output = Output::file, const fs::path& workingFolder = {}) {
        arguments.insert(arguments.begin(), {"--data-directory", data.string()});
        return cli(std::move(arguments), output, workingFolder);
    }

    void writeDay(const std::string& day, const std::vector<InputRecord>& records) {
        fs::create_directories(data / "Daily");
        writeFile(data / "Daily" / (day + ".md"), RecordExport::markdown(records, "输入记录 · " + day));
    }

    TemporaryFolder folder;
    fs::path data = folder.path() / "data";
};

TEST_F(CommandLineToolTest, CheckListsUnreadableFilesAndChangesNothing) {
    writeDay("2024-05-01", {recordOn("2024-05-01", 60, "fine")});
    const std::string damaged = "# 输入记录 · 2024-05-02\n\n<!-- zorvane-record {} -->\n";
    writeFile(data / "Daily" / "2024-05-02.md", damaged);
    CliRun run = cliOnData({"check"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out,
              "无法读取 2024-05-02.md：第 3 行：记录元数据无法解析。 原文件未被修改。\n"
              "每日文件 2 个，记录 1 条，无法读取的文件 1 个。\n");
    EXPECT_EQ(readFile(data / "Daily" / "2024-05-02.md"), damaged);

    fs::remove(data / "Daily" / "2024-05-02.md");
    run = cliOnData({"check"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "每日文件 1 个，记录 1 条，无法读取的文件 0 个。\n");
}

TEST_F(CommandLineToolTest, CheckOfAMissingFolderIsAnEmptyJournalAndCreatesNothing) {
    CliRun run = cliOnData({"check"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "每日文件 0 个，记录 0 条，无法读取的文件 0 个。\n");
    EXPECT_FALSE(fs::exists(data));
}

TEST_F(CommandLineToolTest, ExportSelectsByDayApplicationAndQuery) {
    InputRecord first = recordOn("2024-05-01", 60, "Café notes");
    InputRecord second = recordOn("2024-05-02", 60, "more notes");
    InputRecord third = recordOn("2024-05-03", 60, "cafe elsewhere");
    third.app = {"Mail", "x.mail"};
    writeDay("2024-05-01", {first});
    writeDay("2024-05-02", {second});
    writeDay("2024-05-03", {third});

    struct Case {
        std::vector<std::string> options;
        std::vector<InputRecord> expected;
    };
    const std::vector<Case> cases = {
        {{}, {first, second, third}},
        {{"--from", "2024-05-02"}, {second, third}},
        {{"--to", "2024-05-02", "--from", "2024-05-02"}, {second}},
        {{"--app", "x.mail"}, {third}},
        {{"--query", "CAFE"}, {first, third}},
        {{"--query", " notes"}, {first, second}},
        {{"--query", "mail"}, {third}},  // the application's name matches too
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments{"export"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        CliRun run = cliOnData(arguments);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, RecordExport::sharingMarkdown(c.expected)) << ::testing::PrintToString(c.options);
        arguments.push_back("--jsonl");
        EXPECT_EQ(cliOnData(arguments).out, RecordExport::jsonl(c.expected));
    }
}

TEST_F(CommandLineToolTest, ExportToAFileIsAtomicAndNeverIntoTheDailyFolder) {
    const InputRecord record = recordOn("2024-05-01", 60, "hello");
    writeDay("2024-05-01", {record});
    const fs::path target = folder.path() / "out.md";
    CliRun run = cliOnData({"export", "--output", target.string()});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(readFile(target), RecordExport::sharingMarkdown({record}));

    fs::create_directory_symlink(data / "Daily", folder.path() / "link");
    for (const fs::path& refused : {data / "Daily" / "copy.md", folder.path() / "link" / "copy.md"}) {
        run = cliOnData({"export", "--output", refused.string()});
        EXPECT_EQ(run.status, 1) << refused;
        EXPECT_EQ(run.err, "请把导出的副本保存到记录文件夹以外。\n");
        EXPECT_FALSE(fs::exists(data / "Daily" / "copy.md"));
    }
}

TEST_F(CommandLineToolTest, SearchPrintsNewestFirst) {
    InputRecord older = recordOn("2024-05-01", 3600, "find me");
    InputRecord newer = recordOn("2024-05-02", 7200, "Find me too");
    writeDay("2024-05-01", {older, recordOn("2024-05-01", 60, "other")});
    writeDay("2024-05-02", {newer});
    CliRun run = cliOnData({"search", "find"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out,
              "## 2024-05-02 02:00 · Editor (x.editor)\nFind me too\n\n"
              "## 2024-05-01 01:00 · Editor (x.editor)\nfind me\n\n");
}

TEST_F(CommandLineToolTest, StatsCountsCharactersRecordsApplicationsAndPastes) {
    InputRecord typed = recordOn("2024-05-01", 60, "ab c\n");
    InputRecord pasted = recordOn("2024-05-01", 120, "\U0001F468\u200D\U0001F469\u200D\U0001F467");
    pasted.runs[0].origin = TextOrigin::paste;
    pasted.app = {"Mail", "x.mail"};
    writeDay("2024-05-01", {typed, pasted});
    CliRun run = cliOnData({"stats", "--all"});
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("记录字数：6\n记录条数：2\n使用应用：2\n有记录的天数：1\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("应用分布（1 条含粘贴内容）\nEditor (x.editor)  1 条 · 5 字\nMail (x.mail)  1 条 · 1 字\n"),
              std::string::npos)
        << run.out;
    // Only the last seven days by default: these records are long past.
    run = cliOnData({"stats"});
    EXPECT_NE(run.out.find("记录字数：0\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("这段时间还没有记录\n"), std::string::npos) << run.out;
}

TEST_F(CommandLineToolTest, BadUsageIsOneLineWithStatusTwo) {
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"frobnicate"},
        {"check", "--verbose"},
        {"export", "--from", "2024/05/01"},
        {"export", "--output"},
        {"export", "--output", ""},
        {"search"},
        {"stats", "extra"},
    };
    for (const auto& arguments : cases) {
        CliRun run = cliOnData(arguments);
        EXPECT_EQ(run.status, 2) << ::testing::PrintToString(arguments);
        if (!arguments.empty()) {
            EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        }
    }
}

// A scripted backup must learn that a day was left out, and which.
TEST_F(CommandLineToolTest, CommandsThatSkipAnUnreadableDayNameItAndFail) {
    const InputRecord fine = recordOn("2024-05-01", 60, "fine words");
    writeDay("2024-05-01", {fine});
    writeFile(data / "Daily" / "2024-05-02.md", "# 输入记录 · 2024-05-02\n\n<!-- zorvane-record {} -->\n");
    const std::string named = "brantle-cli: 无法读取 2024-05-02.md：第 3 行：记录元数据无法解析。 原文件未被修改。\n";
    for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
             {"export"}, {"export", "--jsonl"}, {"search", "words"}, {"stats", "--all"}}) {
        CliRun run = cliOnData(arguments);
        EXPECT_EQ(run.status, 1) << arguments[0];
        EXPECT_EQ(run.err, named) << arguments[0];
        if (arguments[0] != "stats") {
            EXPECT_NE(run.out.find("fine words"), std::string::npos) << arguments[0];
        }
    }
    const fs::path copy = folder.path() / "copy.md";
    CliRun run = cliOnData({"export", "--output", copy.string()});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, named);
    EXPECT_EQ(readFile(copy), RecordExport::sharingMarkdown({fine}));
}

TEST_F(CommandLineToolTest, AFailedWriteToStandardOutputIsAFailure) {
    writeDay("2024-05-01", {recordOn("2024-05-01", 60, "going nowhere")});
    for (const std::vector<std::string>& arguments :
         std::vector<std::vector<std::string>>{{"export"}, {"search", "nowhere"}, {"stats"}}) {
        CliRun run = cliOnData(arguments, Output::full);
        EXPECT_EQ(run.status, 1) << arguments[0];
        EXPECT_EQ(run.err, "brantle-cli: 无法写入标准输出：No space left on device\n") << arguments[0];
    }
}

TEST_F(CommandLineToolTest, ExportReplacesOnlyARegularFileOrNothing) {
    const InputRecord record = recordOn("2024-05-01", 60, "hello");
    writeDay("2024-05-01", {record});
    const fs::path pipe = folder.path() / "pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const fs::path linked = folder.path() / "linked";
    fs::create_symlink("/dev/null", linked);
    const fs::path socketPath = folder.path() / "socket";
    const int socketFD = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(socketFD, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(socketFD);
    for (const fs::path& refused : {pipe, linked, socketPath, fs::path("/dev/null"), folder.path()}) {
        const fs::file_type before = fs::symlink_status(refused).type();
        CliRun run = cliOnData({"export", "--output", refused.string()});
        EXPECT_EQ(run.status, 1) << refused;
        EXPECT_EQ(run.err, "brantle-cli: " + refused.string() + "：不是普通文件，不会被替换。\n") << refused;
        EXPECT_EQ(fs::symlink_status(refused).type(), before) << refused;
    }
    // A bare file name is a file in the working folder.
    CliRun run = cliOnData({"export", "--output", "bare.md"}, Output::file, folder.path());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(readFile(folder.path() / "bare.md"), RecordExport::sharingMarkdown({record}));
}

// On a terminal, pasted escape sequences, NUL and a line break in a name are shown, not obeyed;
// to a file the bytes are exact.
TEST_F(CommandLineToolTest, TextShownOnATerminalCannotControlIt) {
    InputRecord record =
        recordOn("2024-05-01", 60, "red \x1B[31mtext\x1B[0m\tand\x07 a" + std::string(1, '\0') + "NUL\rback\u009Bx\nline");
    record.app = {"Evil\n## 2099-01-01 00:00 · forged", "x.evil\x1B]0;title\x07"};
    writeDay("2024-05-01", {record});

    CliRun toFile = cliOnData({"search", "text"});
    EXPECT_EQ(toFile.status, 0);
    EXPECT_EQ(toFile.out, "## 2024-05-01 00:01 · " + record.app.name + " (" + record.app.bundleID + ")\n" + record.text() +
                              "\n\n");

    CliRun shown = cliOnData({"search", "text"}, Output::terminal);
    EXPECT_EQ(shown.out,
              "## 2024-05-01 00:01 · Evil\\x0A## 2099-01-01 00:00 · forged (x.evil\\x1B]0;title\\x07)\n"
              "red \\x1B[31mtext\\x1B[0m\tand\\x07 a\\x00NUL\\x0Dback\\u009Bx\nline\n\n");

    CliRun exported = cliOnData({"export"}, Output::terminal);
    EXPECT_EQ(exported.out.find('\x1B'), std::string::npos);
    EXPECT_NE(exported.out.find("\\x1B[31mtext"), std::string::npos) << exported.out;
    EXPECT_EQ(cliOnData({"export"}).out, RecordExport::sharingMarkdown({record}));
}

TEST_F(CommandLineToolTest, EveryCommandHasHelp) {
    for (const char* command : {"check", "export", "search", "stats"}) {
        CliRun run = cli({command, "--help"});
        EXPECT_EQ(run.status, 0) << command;
        EXPECT_EQ(run.out.rfind(std::string("usage: brantle-cli"), 0), 0u) << command;
    }
    EXPECT_EQ(cli({"--help"}).status, 0);
}

}  // namespace
}  // namespace brantle
