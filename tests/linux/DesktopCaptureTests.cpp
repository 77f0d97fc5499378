// End-to-end capture on a real (headless) desktop: the GTK 3 and Qt 6 test applications are
// typed into with xdotool, the clipboard is set with xclip, and the capture driver runs the
// capture service on the Linux backend in validation mode. Runs inside
// scripts/headless-session.sh, which CTest starts.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* kSecret = "Secret-Pw-8842";

void pause(std::chrono::milliseconds duration) {
    std::this_thread::sleep_for(duration);
}

std::string readFile(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

int run(const std::string& command) {
    return std::system(command.c_str());
}

std::string output(const std::string& command) {
    std::string text;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        size_t read = 0;
        while ((read = fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, read);
        pclose(pipe);
    }
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
}

// A child process with its standard input on a pipe and its output in files; stopped by its
// process id when it goes away.
class Child {
  public:
    Child(std::vector<std::string> arguments, const fs::path& outputFile,
          std::vector<std::string> extraEnvironment = {}) {
        int input[2];
        if (pipe(input) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
        posix_spawn_file_actions_addclose(&actions, input[1]);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputFile.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const std::string errors = outputFile.string() + ".err";
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errors.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        std::vector<char*> argv;
        for (std::string& argument : arguments) argv.push_back(argument.data());
        argv.push_back(nullptr);
        std::vector<std::string> environment = std::move(extraEnvironment);
        // Later duplicates lose: getenv finds the first.
        for (char** entry = environ; *entry; ++entry) environment.emplace_back(*entry);
        std::vector<char*> envp;
        for (std::string& entry : environment) envp.push_back(entry.data());
        envp.push_back(nullptr);
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(input[0]);
        input_ = input[1];
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child() {
        if (input_ >= 0) close(input_);
        stop();
    }

    pid_t pid() const { return pid_; }
    void send(const std::string& line) {
        const std::string text = line + "\n";
        ASSERT_EQ(write(input_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }
    // SIGTERM, then waits; the exit status, or -1.
    int stop() {
        if (pid_ <= 0) return -1;
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

  private:
    pid_t pid_ = -1;
    int input_ = -1;
};

bool waitFor(const fs::path& file, const std::string& text, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (readFile(file).find(text) != std::string::npos) return true;
        pause(50ms);
    }
    return false;
}

struct Record {
    std::string app;
    bool isFinal = false;
    std::vector<std::pair<std::string, std::string>> runs;  // origin, text
};

// The last state of each record the driver printed, in the order records first appeared.
std::vector<Record> finalRecords(const std::string& driverOutput) {
    std::vector<Record> records;
    std::istringstream lines(driverOutput);
    std::string line;
    Record* open = nullptr;
    while (std::getline(lines, line)) {
        if (!line.starts_with("upsert\t")) continue;
        std::vector<std::string> fields;
        std::istringstream parts(line);
        std::string field;
        while (std::getline(parts, field, '\t')) fields.push_back(field);
        Record record;
        record.app = fields.at(1);
        record.isFinal = fields.at(2) == "final";
        for (size_t index = 3; index + 1 < fields.size(); index += 2)
            record.runs.emplace_back(fields[index], fields[index + 1]);
        if (!open) {
            records.push_back(record);
            open = &records.back();
        } else {
            *open = record;
        }
        if (record.isFinal) open = nullptr;
    }
    return records;
}

struct Toolkit {
    std::string name;
    std::string binary;
    std::string windowTitle;
    std::string desktopID;
    // Opens the Edit menu and chooses Paste with the keyboard.
    std::string menuPasteKeys;
};

class DesktopCapture : public ::testing::TestWithParam<Toolkit> {
  protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY") || !std::getenv("DBUS_SESSION_BUS_ADDRESS"))
            GTEST_SKIP() << "needs the session of scripts/headless-session.sh";
        work_ = fs::temp_directory_path() /
                ("brantle-desktop-" + std::to_string(getpid()) + "-" + GetParam().name);
        fs::remove_all(work_);
        fs::create_directories(work_ / "data" / "applications");
    }
    void TearDown() override {
        if (!work_.empty()) fs::remove_all(work_);
    }

    // The GTK application is found through its installed desktop entry (the executable
    // matches), the Qt one through the entry GIO says it launched.
    std::unique_ptr<Child> launch(const Toolkit& toolkit) {
        const fs::path entry = work_ / "data" / "applications" / (toolkit.desktopID + ".desktop");
        std::ofstream(entry) << "[Desktop Entry]\nType=Application\nName=" << toolkit.name
                             << " test\nExec=" << toolkit.binary << "\n";
        std::vector<std::string> environment{"XDG_DATA_HOME=" + (work_ / "data").string()};
        if (toolkit.name == "Qt") {
            const fs::path launched = work_ / (toolkit.desktopID + ".desktop");
            fs::rename(entry, launched);
            environment.push_back("GIO_LAUNCHED_DESKTOP_FILE=" + launched.string());
        }
        std::vector<std::string> command{toolkit.binary};
        if (toolkit.name == "Qt") {
            // GIO names the process it started; the shell's pid is the application's after exec.
            command = {"/bin/sh", "-c", "export GIO_LAUNCHED_DESKTOP_FILE_PID=$$; exec \"$0\"",
                       toolkit.binary};
        }
        return std::make_unique<Child>(command, work_ / (toolkit.name + ".out"), environment);
    }

    void focusWindow(const std::string& title) {
        const std::string window = output("xdotool search --name '" + title + "' | head -n 1");
        ASSERT_FALSE(window.empty()) << "no window " << title;
        ASSERT_EQ(run("xdotool windowfocus " + window), 0);
        pause(300ms);
    }

    void setClipboard(const std::string& text) {
        clipboard_.reset();
        std::ofstream(work_ / "clipboard") << text;
        clipboard_ = std::make_unique<Child>(
            std::vector<std::string>{"/usr/bin/xclip", "-quiet", "-selection", "clipboard",
                                     (work_ / "clipboard").string()},
            work_ / "xclip.out");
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

    fs::path work_;
    std::unique_ptr<Child> clipboard_;
};

TEST_P(DesktopCapture, RecordsTypingAndPastesOfTheTargetOnly) {
    const Toolkit& target = GetParam();
    const Toolkit other = target.name == "GTK"
                              ? Toolkit{"Qt", BRANTLE_QT_TEST_APP, "Brantle Qt test",
                                        "org.brantle.QtTest", ""}
                              : Toolkit{"GTK", BRANTLE_GTK_TEST_APP, "Brantle GTK test",
                                        "org.brantle.GtkTest", ""};
    std::unique_ptr<Child> otherApp = launch(other);
    std::unique_ptr<Child> app = launch(target);
    ASSERT_TRUE(waitFor(work_ / (target.name + ".out"), "ready", 10s));
    ASSERT_TRUE(waitFor(work_ / (other.name + ".out"), "ready", 10s));
    pause(500ms);
    focusWindow(target.windowTitle);

    const fs::path driverOutput = work_ / "driver.out";
    Child driver({BRANTLE_CAPTURE_DRIVER, "--validation-target", target.desktopID,
                  "--capture-diagnostics"},
                 driverOutput, {"XDG_DATA_HOME=" + (work_ / "data").string()});
    ASSERT_TRUE(waitFor(driverOutput, "正在记录", 10s))
        << readFile(driverOutput) << readFile(driverOutput.string() + ".err");

    type("hello 你好");
    setClipboard("first clip");
    keys("key ctrl+v");

    app->send("focus multi");
    pause(500ms);
    type("abc");
    keys("key shift+Insert");
    type("x");
    keys(target.menuPasteKeys);

    app->send("focus password");
    pause(500ms);
    type(kSecret);

    focusWindow(other.windowTitle);
    type("not the target");

    EXPECT_EQ(driver.stop(), 0);
    const std::string printed = readFile(driverOutput);
    const std::string trace = readFile(driverOutput.string() + ".err");

    const std::vector<Record> records = finalRecords(printed);
    ASSERT_EQ(records.size(), 2U) << printed;
    for (const Record& record : records) {
        EXPECT_EQ(record.app, target.desktopID);
        EXPECT_TRUE(record.isFinal) << "every record is closed by focus moving or the quit";
    }
    using Runs = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(records[0].runs, (Runs{{"input", "hello 你好"}, {"paste", "first clip"}})) << printed;
    EXPECT_EQ(records[1].runs, (Runs{{"input", "abc"},
                                     {"paste", "first clip"},
                                     {"input", "x"},
                                     {"paste", "first clip"}}))
        << printed;
    // The single-line record was closed when focus moved to the multi-line field.
    EXPECT_LT(printed.find("\tfinal\tinput\thello"), printed.find("\tinput\tabc"));

    EXPECT_EQ(printed.find(kSecret), std::string::npos);
    EXPECT_EQ(trace.find(kSecret), std::string::npos);
    EXPECT_EQ(printed.find("not the target"), std::string::npos);
    EXPECT_EQ(printed.find(other.desktopID), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Toolkits, DesktopCapture,
    ::testing::Values(Toolkit{"GTK", BRANTLE_GTK_TEST_APP, "Brantle GTK test",
                              "org.brantle.GtkTest", "key alt+e sleep 0.4 key Down sleep 0.3 key Return"},
                      Toolkit{"Qt", BRANTLE_QT_TEST_APP, "Brantle Qt test", "org.brantle.QtTest",
                              "key alt+e sleep 0.4 key Return"}),
    [](const ::testing::TestParamInfo<Toolkit>& parameter) { return parameter.param.name; });

}  // namespace
