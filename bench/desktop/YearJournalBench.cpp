// The whole desktop program (offscreen, on a scripted desktop) over a generated year of
// journal: about 100 MB in 365 daily files, 88,000 records of mixed Chinese and English.
//
// - SaveWithAYearLoaded: what one save costs the GUI thread while the user types into a field
//   and the records window shows today: the controller taking the new list and the window
//   following it, as the GUI thread's own CPU time (the wall time beside it). Goal: at most
//   5 ms ("goalRatio" is the time over 5 ms). The first three saves, which start the record,
//   are timed apart ("firstSavesLongestMs").
// - StartWithAYear: from the program's start to today's records shown (goal 0.6 s) and to a
//   search typed then answered (goal 1.2 s); the longest time the GUI thread did not look at
//   its events in between ("longestStallMs": the window answers input during the folding);
//   and the resident memory then against the files' size (goal 1.5×).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <fstream>

#include "Kelvora/App/KelvoraApp.h"
#include "Kelvora/Views/JournalDate.h"
#include "Kelvora/Views/RecordsView.h"
#include "Kelvora/Views/Sidebar.h"
#include "Platform/Controller/FakeDesktopServices.h"
#include "Platform/Scripted/ManualMainLoop.h"
#include "Platform/Scripted/ScriptedCapturePlatform.h"
#include "bench/support/JournalGenerator.h"
#include "bench/support/ThreadTime.h"

using namespace brantle;
using Clock = std::chrono::steady_clock;

namespace {

constexpr const char* kZone = "Asia/Shanghai";
constexpr ProcessID kEditor = 100;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The generated year, written once into a folder kept between runs.
struct YearOnDisk {
    YearOnDisk() {
        directory = std::filesystem::temp_directory_path() / "brantle-desktop-year-bench";
        const std::filesystem::path daily = directory / "Daily";
        if (!std::filesystem::exists(daily / (bench::lastDayKey() + ".md"))) {
            std::filesystem::remove_all(directory);
            std::filesystem::create_directories(daily);
            (void)bench::writeJournal(daily);
            malloc_trim(0);
        }
        for (const auto& entry : std::filesystem::directory_iterator(daily)) bytes += entry.file_size();
    }
    std::filesystem::path directory;
    std::uintmax_t bytes = 0;
};

const YearOnDisk& year() {
    static const YearOnDisk onDisk;
    return onDisk;
}

size_t residentBytes() {
    std::ifstream statm("/proc/self/statm");
    size_t pages = 0;
    size_t resident = 0;
    statm >> pages >> resident;
    return resident * static_cast<size_t>(sysconf(_SC_PAGESIZE));
}

// The program at noon of the journal's last day, on a scripted desktop with one text field.
struct Program {
    Program() {
        platform.setOwnProcess(1, "org.brantle.Brantle");
        platform.addApplication({1, "org.brantle.Brantle", "Brantle", std::nullopt, true});
        platform.addApplication({kEditor, "org.gnome.TextEditor", "Text Editor", std::nullopt, true});
        ScriptedElement field;
        field.pid = kEditor;
        field.role = Role::textArea;
        field.text = u"";
        platform.setElement("note", field);
        desktop.bools = {{"setupCompleted", true}, {"recordingConsentConfirmed", true}};
        desktop.accessibilityProvider = [this] { return platform.isAccessibilityTrusted(); };
        desktop.inputMonitoringProvider = [this] { return platform.isInputMonitoringGranted(); };
    }
    static Instant noonOfLastDay() { return *JournalDate::parse(bench::lastDayKey(), kZone) + 12 * 3600.0; }

    void launch() {
        app = std::make_unique<KelvoraApp>(
            KelvoraApp::Environment{loop, desktop, platform, {"brantle"}, year().directory});
        app->showRecords();
    }
    // One turn of the GUI thread: Qt's events, then what the store's worker posted.
    void turn() {
        QCoreApplication::processEvents();
        loop.runPosted();
    }
    void waitForRecords() {
        while (app->controller().records().empty()) {
            app->controller().waitForStorage();
            turn();
        }
    }

    ManualMainLoop loop{noonOfLastDay(), kZone};
    ScriptedCapturePlatform platform;
    FakeDesktopServices desktop;
    std::unique_ptr<KelvoraApp> app;
};

void SaveWithAYearLoaded(benchmark::State& state) {
    (void)year();
    Program program;
    program.launch();
    program.waitForRecords();
    RecordsView& view = program.app->recordsView();
    while (!view.state().day || view.isWaitingForSearch()) program.turn();
    program.platform.setFrontmost(kEditor);
    program.platform.focus("note");
    program.loop.advanceBy(0.0);
    std::u16string text = u"今天的会议记录：";
    // One save: typing, then the store's save on its worker (not the GUI thread's work), then
    // the GUI thread taking its result. The GUI thread's CPU time and the wall time.
    const auto save = [&] {
        for (;;) {
            text += u"讨论了 release notes 和 https://example.org/plan 的细节。";
            program.platform.setText("note", text);
            program.loop.advanceBy(1.0);
            program.app->controller().waitForStorage();
            const void* before = program.app->controller().records().identity();
            const auto start = Clock::now();
            const double startCPU = bench::threadSeconds();
            program.turn();
            const double seconds = bench::threadSeconds() - startCPU;
            const double wall = secondsSince(start);
            // The save's result is taken here, not already while the clock moved.
            if (program.app->controller().records().identity() != before) return std::make_pair(seconds, wall);
        }
    };
    // The first saves start the record and lay out the rest of the day's rows once, which the
    // window has not measured yet: reported apart, as the longest of them.
    double firstSaves = 0;
    for (int warmUp = 0; warmUp < 3; ++warmUp) firstSaves = std::max(firstSaves, save().first);
    double total = 0;
    double totalWall = 0;
    for (auto _ : state) {
        const auto [seconds, wall] = save();
        state.SetIterationTime(seconds);
        total += seconds;
        totalWall += wall;
    }
    const double perSave = total / static_cast<double>(state.iterations());
    state.counters["records"] = static_cast<double>(program.app->controller().records().size());
    state.counters["guiMsPerSave"] = perSave * 1000;
    state.counters["wallMsPerSave"] = totalWall / static_cast<double>(state.iterations()) * 1000;
    state.counters["goalRatio"] = perSave / 0.005;
    state.counters["firstSavesLongestMs"] = firstSaves * 1000;
}

void StartWithAYear(benchmark::State& state) {
    const YearOnDisk& onDisk = year();
    for (auto _ : state) {
        malloc_trim(0);
        const size_t residentBefore = residentBytes();
        Program program;
        const auto start = Clock::now();
        program.launch();
        program.waitForRecords();
        RecordsView& view = program.app->recordsView();
        program.turn();
        const double shown = secondsSince(start);

        // The user searches at once; the window keeps answering until the search can.
        view.sidebar()->searchField()->setText(QStringLiteral("会议"));
        double longestStall = 0;
        double longestWork = 0;
        while (view.isWaitingForSearch()) {
            const auto turnStart = Clock::now();
            const double turnCPU = bench::threadSeconds();
            program.turn();
            longestStall = std::max(longestStall, secondsSince(turnStart));
            longestWork = std::max(longestWork, bench::threadSeconds() - turnCPU);
        }
        const double searchReady = secondsSince(start);
        const size_t resident = residentBytes();

        state.counters["recordsShownS"] = shown;
        state.counters["recordsShownGoalRatio"] = shown / 0.6;
        state.counters["searchReadyS"] = searchReady;
        state.counters["searchReadyGoalRatio"] = searchReady / 1.2;
        state.counters["longestStallMs"] = longestStall * 1000;
        state.counters["longestGuiWorkMs"] = longestWork * 1000;
        state.counters["matches"] = static_cast<double>(view.content().recordCount);
        state.counters["filesMB"] = static_cast<double>(onDisk.bytes) / 1e6;
        state.counters["residentMB"] = static_cast<double>(resident) / 1e6;
        state.counters["residentOverFiles"] = static_cast<double>(resident) / static_cast<double>(onDisk.bytes);
        state.counters["residentGrowthOverFiles"] =
            static_cast<double>(resident - residentBefore) / static_cast<double>(onDisk.bytes);
        state.counters["residentGoalRatio"] = static_cast<double>(resident) / static_cast<double>(onDisk.bytes) / 1.5;
        state.PauseTiming();
        program.app.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}

}  // namespace

BENCHMARK(StartWithAYear)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(SaveWithAYearLoaded)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(30);

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
