#pragma once

// Processes and files of a headless desktop session (scripts/headless-session.sh): the test
// applications, the desktop program, xdotool and xclip. Shared by the end-to-end tests and the
// capture measurements.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace brantle::desktop_session {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

inline void pause(std::chrono::milliseconds duration) {
    std::this_thread::sleep_for(duration);
}

inline std::string readFile(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

inline int run(const std::string& command) {
    return std::system(command.c_str());
}

// A command's standard output without trailing line feeds and spaces.
inline std::string output(const std::string& command) {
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

inline bool waitFor(const fs::path& file, const std::string& text,
                    std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (readFile(file).find(text) != std::string::npos) return true;
        pause(50ms);
    }
    return false;
}

// A child process with its standard input on a pipe, its standard output in `outputFile` and
// its standard error beside it (".err"); stopped by its process id when it goes away.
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
        // A child that died must not take this process down when it is written to.
        signal(SIGPIPE, SIG_IGN);
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child() {
        if (input_ >= 0) close(input_);
        stop();
    }

    pid_t pid() const { return pid_; }

    // Writes one line to the child's standard input.
    bool send(const std::string& line) {
        const std::string text = line + "\n";
        return write(input_, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    }

    // SIGTERM, then waits up to `limit`; the exit status, or -1 when the process ended by a
    // signal or had to be killed because it did not end in time.
    int stop(std::chrono::milliseconds limit = 10s) {
        if (pid_ <= 0) return -1;
        kill(pid_, SIGTERM);
        int status = 0;
        const auto end = std::chrono::steady_clock::now() + limit;
        pid_t ended = 0;
        while ((ended = waitpid(pid_, &status, WNOHANG)) == 0 &&
               std::chrono::steady_clock::now() < end) {
            pause(20ms);
        }
        if (ended == 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
        }
        pid_ = -1;
        if (ended <= 0) return -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

  private:
    pid_t pid_ = -1;
    int input_ = -1;
};

// The environment that gives the program the test run's sanitizer options, with the reports
// from system libraries that only the desktop program loads (`suppressions`) left out.
inline std::vector<std::string> withSanitizerSuppressions(const std::string& suppressions) {
    const char* sanitizerOptions = std::getenv("ASAN_OPTIONS");
    return {std::string("ASAN_OPTIONS=") + (sanitizerOptions ? sanitizerOptions : "") +
            ":suppressions=" + suppressions};
}

// The same with the program's leak check off. An application busy loading answers some
// accessibility calls after libatspi stopped waiting, and the pending calls libdbus keeps for
// them are reported at exit from inside libdbus, with too few frames to suppress.
inline std::vector<std::string> withoutLeakCheck(const std::string& suppressions) {
    std::vector<std::string> environment = withSanitizerSuppressions(suppressions);
    environment.front() += ":detect_leaks=0";
    return environment;
}

// A test application the program may record.
struct TestApplication {
    std::string name;  // "GTK" or "Qt"; its desktop entry is named "<name> test"
    std::string binary;
    std::string windowTitle;
    std::string desktopID;
};

// A folder of its own for one session's applications and program: home, settings, runtime
// and data folders, the desktop entries of the test applications, and the records folder.
class SessionFolder {
  public:
    explicit SessionFolder(const fs::path& root) : root_(root) {
        fs::remove_all(root_);
        for (const char* folder : {"data/applications", "home", "config", "cache", "records"})
            fs::create_directories(root_ / folder);
        fs::create_directories(root_ / "runtime");
        fs::permissions(root_ / "runtime", fs::perms::owner_all, fs::perm_options::replace);
    }

    const fs::path& root() const { return root_; }
    fs::path records() const { return root_ / "records"; }
    fs::path programOutput() const { return root_ / "brantle.out"; }
    std::string trace() const { return readFile(programOutput().string() + ".err"); }

    std::vector<std::string> environment() const {
        return {"HOME=" + (root_ / "home").string(),
                "XDG_DATA_HOME=" + (root_ / "data").string(),
                "XDG_CONFIG_HOME=" + (root_ / "config").string(),
                "XDG_CACHE_HOME=" + (root_ / "cache").string(),
                "XDG_RUNTIME_DIR=" + (root_ / "runtime").string()};
    }

    // The GTK application is found through its installed desktop entry (the executable
    // matches), the Qt one through the entry GIO says it launched. Its standard output is
    // "<name>.out" in this folder.
    // `extraEnvironment` comes before everything else.
    std::unique_ptr<Child> launch(const TestApplication& app, std::vector<std::string> extraEnvironment = {}) const {
        const fs::path entry = root_ / "data" / "applications" / (app.desktopID + ".desktop");
        std::ofstream(entry) << "[Desktop Entry]\nType=Application\nName=" << app.name
                             << " test\nExec=" << app.binary << "\n";
        std::vector<std::string> variables = std::move(extraEnvironment);
        for (std::string& variable : environment()) variables.push_back(std::move(variable));
        std::vector<std::string> command{app.binary};
        if (app.name == "Qt") {
            const fs::path launched = root_ / (app.desktopID + ".desktop");
            fs::rename(entry, launched);
            variables.push_back("GIO_LAUNCHED_DESKTOP_FILE=" + launched.string());
            // GIO names the process it started; the shell's pid is the application's after exec.
            command = {"/bin/sh", "-c", "export GIO_LAUNCHED_DESKTOP_FILE_PID=$$; exec \"$0\"",
                       app.binary};
        }
        return std::make_unique<Child>(command, applicationOutput(app), variables);
    }
    fs::path applicationOutput(const TestApplication& app) const {
        return root_ / (app.name + ".out");
    }

    // The desktop program in validation mode for `targetID`, recording into records(), with
    // the capture trace on; `extraEnvironment` comes before everything else.
    std::unique_ptr<Child> startProgram(const std::string& program, const std::string& targetID,
                                        std::vector<std::string> extraEnvironment = {}) const {
        for (std::string& variable : environment()) extraEnvironment.push_back(std::move(variable));
        return std::make_unique<Child>(
            std::vector<std::string>{program, "--validation-target", targetID, "--data-directory",
                                     records().string(), "--capture-diagnostics"},
            programOutput(), std::move(extraEnvironment));
    }

    // Waits until the trace holds `text` after its first `after` characters.
    bool waitForTrace(const std::string& text, size_t after,
                      std::chrono::milliseconds limit) const {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            const std::string lines = trace();
            if (lines.size() > after && lines.find(text, after) != std::string::npos) return true;
            pause(20ms);
        }
        return false;
    }

  private:
    fs::path root_;
};

// Makes xclip own the clipboard with `text` (its file and output in `folder`) and waits until
// the clipboard gives that text; null when it does not within ten seconds.
inline std::unique_ptr<Child> ownClipboard(const fs::path& folder, const std::string& text) {
    const fs::path file = folder / "clipboard";
    std::ofstream(file) << text;
    auto clipboard = std::make_unique<Child>(
        std::vector<std::string>{"/usr/bin/xclip", "-quiet", "-selection", "clipboard", file.string()},
        folder / "xclip.out");
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (output("xclip -o -selection clipboard 2>/dev/null") != text) {
        if (std::chrono::steady_clock::now() >= end) return nullptr;
        pause(50ms);
    }
    return clipboard;
}

// Gives the X keyboard focus to the first window with this title (there is no window manager
// to activate it).
inline bool focusWindow(const std::string& title) {
    const std::string window = output("xdotool search --name '" + title + "' | head -n 1");
    if (window.empty() || run("xdotool windowfocus " + window) != 0) return false;
    pause(300ms);
    return true;
}

// Makes injected typing independent of how busy the machine is. xdotool types a character that
// has no key by binding it to a spare keycode, pressing that and binding the keycode back; an
// application that reads the keymap only after the binding went back sees a key without a
// character, and the character is lost. Each character of `typed` that has no key is bound here
// to a spare keycode of its own for the rest of the session (before the applications start), so
// xdotool finds it in the keymap. Automatic key repeat is switched off too: a press held longer
// than the repeat delay because xdotool was not scheduled would type the character twice.
inline bool prepareKeyboard(const std::string& typed) {
    std::set<char32_t> characters;
    for (size_t index = 0; index < typed.size();) {
        const auto byte = static_cast<unsigned char>(typed[index]);
        const size_t length = byte < 0x80 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
        char32_t character = length == 1 ? byte : byte & (0x7Fu >> length);
        for (size_t next = 1; next < length && index + next < typed.size(); ++next)
            character = (character << 6) | (static_cast<unsigned char>(typed[index + next]) & 0x3F);
        if (character > 0x7E) characters.insert(character);
        index += length;
    }
    if (run("xset r off") != 0) return false;
    const auto keysymName = [](char32_t character) {
        char name[16];
        std::snprintf(name, sizeof name, "U%04X", static_cast<unsigned>(character));
        return std::string(name);
    };
    // "keycode  93 = " lists a keycode without keysyms; keysyms of characters show as "U4F60".
    std::istringstream keymap(output("xmodmap -pke"));
    std::vector<int> spare;
    std::set<std::string> bound;
    for (std::string line; std::getline(keymap, line);) {
        std::istringstream words(line);
        std::string keyword, equals, keysym;
        int keycode = 0;
        if (!(words >> keyword >> keycode >> equals) || keyword != "keycode") continue;
        if (!(words >> keysym)) {
            spare.push_back(keycode);
            continue;
        }
        bound.insert(keysym);
        while (words >> keysym) bound.insert(keysym);
    }
    // xdotool takes the first spare keycode for its own bindings: leave the low ones to it.
    for (const char32_t character : characters) {
        const std::string name = keysymName(character);
        if (bound.count(name)) continue;
        if (spare.size() < 2) return false;
        const int keycode = spare.back();
        spare.pop_back();
        if (run("xmodmap -e 'keycode " + std::to_string(keycode) + " = " + name + " " + name +
                "'") != 0)
            return false;
    }
    const std::string keysyms = output("xmodmap -pke");
    for (const char32_t character : characters) {
        if (keysyms.find(" " + keysymName(character)) == std::string::npos) return false;
    }
    return true;
}

// What a test application reports of itself (see GtkTestApp.cpp): the field with the keyboard
// focus, the state of its Edit menu ("closed", "open" or "paste") and one field's text, with
// backslashes doubled and line feeds as "\n".
struct ApplicationState {
    std::string focus;
    std::string menu;
    std::string text;
};

// Asks a test application for its state and `field`'s text, and waits up to `limit` for the
// answer in its output file.
inline std::optional<ApplicationState> queryState(Child& application, const fs::path& outputFile,
                                                  const std::string& field,
                                                  std::chrono::milliseconds limit = 5s) {
    static int queries = 0;
    const std::string answer = "state " + std::to_string(++queries) + " ";
    if (!application.send(answer + field)) return std::nullopt;
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        const std::string lines = readFile(outputFile);
        const size_t start = lines.find(answer);
        const size_t stop = start == std::string::npos ? start : lines.find('\n', start);
        if (stop != std::string::npos) {
            std::istringstream words(lines.substr(start + answer.size(), stop - start - answer.size()));
            ApplicationState state;
            std::string word;
            while (words >> word && word.rfind("text=", 0) != 0) {
                if (word.rfind("focus=", 0) == 0) state.focus = word.substr(6);
                if (word.rfind("menu=", 0) == 0) state.menu = word.substr(5);
            }
            const size_t text = lines.find(" text=", start);
            if (text < stop) state.text = lines.substr(text + 6, stop - text - 6);
            return state;
        }
        pause(20ms);
    }
    return std::nullopt;
}

// Asks again and again until `accept` takes the application's state or `limit` has passed; the
// last state seen either way (empty when the application never answered).
template <typename Accept>
ApplicationState waitForState(Child& application, const fs::path& outputFile,
                              const std::string& field, Accept accept,
                              std::chrono::milliseconds limit = 10s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    ApplicationState last;
    do {
        if (auto state = queryState(application, outputFile, field)) {
            last = *state;
            if (accept(last)) return last;
        }
        pause(50ms);
    } while (std::chrono::steady_clock::now() < end);
    return last;
}

// Seconds since 1970 on the trace line's stamp ("[Zorvane 1714552200.25] …"), or a negative
// number when the line has none.
inline double traceLineTime(const std::string& line) {
    const std::string prefix = "[Zorvane ";
    if (line.rfind(prefix, 0) != 0) return -1;
    const size_t end = line.find(']');
    if (end == std::string::npos) return -1;
    return std::strtod(line.c_str() + prefix.size(), nullptr);
}

}  // namespace brantle::desktop_session
