// Speed of real capture on Linux: the desktop program `brantle` records a GTK 3 or Qt 6 test
// application in a headless session. Run it inside the session script:
//
//   scripts/headless-session.sh build/bench/bench/linux/linux_capture_bench
//
// KeyPressToUpsert: a key is pressed with XTest (as xdotool does) in the application's focused
// single-line field; the time runs from just before the press to the stamp of the program's
// "sample … mutations=N" trace line, which the capture service writes right before it hands
// the record's upsert to the controller in the same call. Counters: median, p90 and maximum in
// milliseconds over the presses.
//
// IdleWithLongField: the application's multi-line field holds 100,000 characters and has the
// focus while nothing is typed; the program's CPU time (user + system from /proc/PID/stat)
// over BRANTLE_IDLE_SECONDS (60 unless set) as a percentage of one core, and the same for the
// application, which answers the program's accessibility calls.
//
// WindowWhileApplicationHangs: the followed application stops answering for 10 seconds while
// a key is pressed in it every 100 ms, as a user does who has not yet noticed. Meanwhile the
// program's window is pinged (_NET_WM_PING, answered from its main thread, where the capture
// service runs too) one ping at a time; the round trips give how long input to any of the program's windows
// waits. Counters: median, p99 and maximum in milliseconds during the hang, and the median
// before it for comparison.
#include <benchmark/benchmark.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/linux/DesktopSession.h"
#include "tests/linux/WindowPing.h"

namespace {

using namespace brantle::desktop_session;

const TestApplication kGtk{"GTK", BRANTLE_GTK_TEST_APP, "Brantle GTK test", "org.brantle.GtkTest"};
const TestApplication kQt{"Qt", BRANTLE_QT_TEST_APP, "Brantle Qt test", "org.brantle.QtTest"};

constexpr int kPresses = 60;
constexpr size_t kLongField = 100'000;

// The application running with the program recording it; everything stops when it goes away.
struct Recording {
    explicit Recording(const TestApplication& app)
        : folder(fs::temp_directory_path() / ("brantle-bench-" + std::to_string(getpid()))) {
        application = folder.launch(app);
        if (!waitFor(folder.applicationOutput(app), "ready", 10s)) {
            error = "the test application did not start";
            return;
        }
        program = folder.startProgram(BRANTLE_PROGRAM, app.desktopID);
        if (!folder.waitForTrace("] start", 0, 30s)) {
            error = "the program did not start recording";
            return;
        }
        pause(500ms);
        const size_t seen = folder.trace().size();
        if (!focusWindow(app.windowTitle) ||
            !folder.waitForTrace("baseline bundle=" + app.desktopID, seen, 10s)) {
            error = "the program does not follow the application's field";
        }
    }
    ~Recording() {
        program.reset();
        application.reset();
        fs::remove_all(folder.root());
    }

    SessionFolder folder;
    std::unique_ptr<Child> application;
    std::unique_ptr<Child> program;
    std::string error;
};

bool inSession(benchmark::State& state) {
    if (std::getenv("DISPLAY") && std::getenv("DBUS_SESSION_BUS_ADDRESS")) return true;
    state.SkipWithError("run inside scripts/headless-session.sh");
    return false;
}

double seconds(std::chrono::system_clock::time_point time) {
    return std::chrono::duration<double>(time.time_since_epoch()).count();
}

// The stamp of the first line after `offset` that starts with the capture's sample of
// `desktopID` and reports at least one mutation; -1 when there is none yet.
double firstSampleAfter(const std::string& trace, size_t offset, const std::string& desktopID,
                        size_t& consumed) {
    std::istringstream lines(trace.substr(offset));
    std::string line;
    size_t position = offset;
    while (std::getline(lines, line)) {
        if (lines.eof()) break;  // an incomplete last line
        position += line.size() + 1;
        if (line.find("] sample bundle=" + desktopID + " ") == std::string::npos) continue;
        if (line.find(" mutations=0") != std::string::npos) continue;
        consumed = position;
        return traceLineTime(line);
    }
    return -1;
}

double percentile(std::vector<double> values, double fraction) {
    std::sort(values.begin(), values.end());
    const auto index = static_cast<size_t>(fraction * static_cast<double>(values.size() - 1));
    return values[index];
}

void keyPressToUpsert(benchmark::State& state, const TestApplication& app) {
    if (!inSession(state)) return;
    Recording recording(app);
    if (!recording.error.empty()) {
        state.SkipWithError(recording.error.c_str());
        return;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        state.SkipWithError("no X display");
        return;
    }
    const KeyCode key = XKeysymToKeycode(display, XK_a);
    std::vector<double> latencies;
    for (auto _ : state) {
        latencies.clear();
        size_t offset = recording.folder.trace().size();
        for (int press = 0; press < kPresses; ++press) {
            const double pressed = seconds(std::chrono::system_clock::now());
            XTestFakeKeyEvent(display, key, True, CurrentTime);
            XTestFakeKeyEvent(display, key, False, CurrentTime);
            XFlush(display);
            double sampled = -1;
            const auto end = std::chrono::steady_clock::now() + 2s;
            while (sampled < 0 && std::chrono::steady_clock::now() < end) {
                pause(1ms);
                sampled = firstSampleAfter(recording.folder.trace(), offset, app.desktopID, offset);
            }
            if (sampled < 0) {
                state.SkipWithError("a key press reached no record");
                break;
            }
            latencies.push_back((sampled - pressed) * 1000.0);
            // Apart enough that each press is handled on its own.
            pause(150ms);
        }
        state.SetIterationTime(latencies.empty() ? 0 : percentile(latencies, 0.5) / 1000.0);
    }
    XCloseDisplay(display);
    if (latencies.empty()) return;
    state.counters["median_ms"] = percentile(latencies, 0.5);
    state.counters["p90_ms"] = percentile(latencies, 0.9);
    state.counters["max_ms"] = percentile(latencies, 1.0);
    state.counters["presses"] = static_cast<double>(latencies.size());
}

// User plus system CPU time of a process in seconds, from /proc/PID/stat.
std::optional<double> cpuSeconds(pid_t pid) {
    const std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
    const size_t name = stat.rfind(')');
    if (name == std::string::npos) return std::nullopt;
    std::istringstream fields(stat.substr(name + 2));
    std::vector<std::string> values;
    std::string value;
    while (fields >> value) values.push_back(value);
    // utime and stime are fields 14 and 15 of the whole line, 12 and 13 after the name.
    if (values.size() < 13) return std::nullopt;
    const double ticks = static_cast<double>(sysconf(_SC_CLK_TCK));
    return (std::stod(values[11]) + std::stod(values[12])) / ticks;
}

void idleWithLongField(benchmark::State& state, const TestApplication& app) {
    if (!inSession(state)) return;
    const char* configured = std::getenv("BRANTLE_IDLE_SECONDS");
    const double duration = configured ? std::atof(configured) : 60.0;
    Recording recording(app);
    if (!recording.error.empty()) {
        state.SkipWithError(recording.error.c_str());
        return;
    }
    const size_t seen = recording.folder.trace().size();
    recording.application->send("fill " + std::to_string(kLongField));
    recording.application->send("focus multi");
    if (!recording.folder.waitForTrace("utf16=" + std::to_string(kLongField), seen, 10s)) {
        state.SkipWithError("the program did not follow the long field");
        return;
    }
    // Let the reading of the new field and any save settle before measuring.
    pause(3s);
    const pid_t program = recording.program->pid();
    // The Qt application's shell has become the application by now (exec).
    const pid_t application = recording.application->pid();
    for (auto _ : state) {
        const auto programBefore = cpuSeconds(program);
        const auto applicationBefore = cpuSeconds(application);
        const auto start = std::chrono::steady_clock::now();
        pause(std::chrono::milliseconds(static_cast<long>(duration * 1000)));
        const double elapsed =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const auto programAfter = cpuSeconds(program);
        const auto applicationAfter = cpuSeconds(application);
        if (!programBefore || !programAfter || !applicationBefore || !applicationAfter) {
            state.SkipWithError("a process went away");
            break;
        }
        state.SetIterationTime(elapsed);
        state.counters["program_cpu_percent"] = (*programAfter - *programBefore) / elapsed * 100;
        state.counters["application_cpu_percent"] =
            (*applicationAfter - *applicationBefore) / elapsed * 100;
    }
}

void windowWhileApplicationHangs(benchmark::State& state, const TestApplication& app) {
    if (!inSession(state)) return;
    Recording recording(app);
    if (!recording.error.empty()) {
        state.SkipWithError(recording.error.c_str());
        return;
    }
    const Window window = programWindow();
    Display* display = XOpenDisplay(nullptr);
    if (!display || window == 0) {
        state.SkipWithError(display ? "the program shows no window" : "no X display");
        if (display) XCloseDisplay(display);
        return;
    }
    XSelectInput(display, DefaultRootWindow(display), StructureNotifyMask);
    const KeyCode key = XKeysymToKeycode(display, XK_a);
    long sequence = 0;
    std::vector<double> before;
    std::vector<double> during;
    for (auto _ : state) {
        before.clear();
        during.clear();
        for (int ping = 0; ping < 50; ++ping) {
            if (const auto trip = pingRoundTrip(display, window, ++sequence, 2s)) before.push_back(*trip);
            pause(20ms);
        }
        if (before.empty()) {
            state.SkipWithError("the program's window answers no ping");
            break;
        }
        const size_t answered = readFile(recording.folder.applicationOutput(app)).size();
        const auto hangStarted = std::chrono::steady_clock::now();
        recording.application->send("stall 10000");
        auto nextKey = hangStarted;
        // Until the application answers again, plus the time it needs to.
        while (readFile(recording.folder.applicationOutput(app)).find("stalled", answered) == std::string::npos &&
               std::chrono::steady_clock::now() < hangStarted + 15s) {
            if (std::chrono::steady_clock::now() >= nextKey) {
                XTestFakeKeyEvent(display, key, True, CurrentTime);
                XTestFakeKeyEvent(display, key, False, CurrentTime);
                XFlush(display);
                nextKey += 100ms;
            }
            const auto trip = pingRoundTrip(display, window, ++sequence, 12s);
            if (!trip) {
                state.SkipWithError("the program's window stopped answering");
                break;
            }
            during.push_back(*trip);
            pause(10ms);
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - hangStarted).count());
    }
    XCloseDisplay(display);
    if (during.empty() || before.empty()) return;
    state.counters["before_median_ms"] = percentile(before, 0.5);
    state.counters["median_ms"] = percentile(during, 0.5);
    state.counters["p99_ms"] = percentile(during, 0.99);
    state.counters["max_ms"] = percentile(during, 1.0);
    state.counters["pings"] = static_cast<double>(during.size());
}

BENCHMARK_CAPTURE(keyPressToUpsert, GTK, kGtk)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(keyPressToUpsert, Qt, kQt)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(idleWithLongField, GTK, kGtk)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(idleWithLongField, Qt, kQt)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(windowWhileApplicationHangs, GTK, kGtk)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(windowWhileApplicationHangs, Qt, kQt)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
