// The records window with years of journal: 100,000 records (about 50 MB of text) over 1,000
// days in 12 applications. Opening the window, and each search keystroke, day change or
// application filter change, measured through the real view (offscreen).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>

#include <random>

#include "BenchJournal.h"
#include "Kelvora/Views/ApplicationIcon.h"
#include "Kelvora/Views/RecordsView.h"
#include "Kelvora/Views/Sidebar.h"
#include "Kelvora/Views/TimelineView.h"
#include "Platform/Controller/FakeDesktopServices.h"
#include "Platform/Scripted/ManualMainLoop.h"
#include "Platform/Scripted/ScriptedCapturePlatform.h"
#include "Platform/Store/RecordStore.h"

using namespace brantle;

namespace {

using bench::kNow;
using bench::kRecords;

std::vector<InputRecord> journal() { return bench::benchJournal(); }

// A demo-free controller whose records are the generated journal, written as daily files
// once and loaded the way the program loads them.
struct Journal {
    Journal() {
        directory = std::filesystem::temp_directory_path() / "brantle-desktop-bench";
        if (!std::filesystem::exists(directory / "Daily")) {
            auto store = RecordStore::open(directory);
            std::vector<RecordMutation> mutations;
            for (InputRecord& record : journal()) mutations.push_back(RecordMutation::upsert(std::move(record)));
            if (store) (void)store->apply(mutations);
        }
        desktop.bools = {{"setupCompleted", true}, {"recordingConsentConfirmed", true}};
        controller = std::make_unique<RecorderController>(std::vector<std::string>{"brantle"}, directory,
                                                          RecorderController::Environment{loop, desktop, platform});
        controller->start();
        while (controller->records().empty()) {
            controller->waitForStorage();
            loop.advanceBy(0.0);
        }
        signals = std::make_unique<ControllerSignals>(*controller);
    }
    std::filesystem::path directory;
    ManualMainLoop loop{kNow};
    FakeDesktopServices desktop;
    ScriptedCapturePlatform platform;
    std::unique_ptr<RecorderController> controller;
    std::unique_ptr<ControllerSignals> signals;
    ApplicationIconProvider icons{desktop};
};

Journal& sharedJournal() {
    static Journal journal;
    return journal;
}

std::unique_ptr<RecordsView> openWindow(Journal& j) {
    auto view = std::make_unique<RecordsView>(ViewContext{*j.controller, *j.signals, j.desktop, j.icons, j.loop});
    view->resize(1060, 740);
    view->show();
    QCoreApplication::processEvents();
    return view;
}

void OpenRecordsWindow(benchmark::State& state) {
    Journal& j = sharedJournal();
    for (auto _ : state) {
        auto view = openWindow(j);
        benchmark::DoNotOptimize(view.get());
        state.PauseTiming();
        view.reset();
        state.ResumeTiming();
    }
    state.counters["records"] = static_cast<double>(j.controller->records().size());
}

// A records window whose search has waited for the folded texts once, with an empty field.
std::unique_ptr<RecordsView> openWithFoldedTexts(Journal& j) {
    auto view = openWindow(j);
    QLineEdit* field = view->sidebar()->searchField();
    field->setText(QStringLiteral("x"));
    // The texts are folded on worker threads; until they are, a keystroke only puts the search
    // off, and would be timed as next to nothing.
    while (view->isWaitingForSearch()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    field->clear();
    QCoreApplication::processEvents();
    return view;
}

// Each step is the search field's text after one keystroke: one iteration per keystroke.
void typeIntoSearchField(benchmark::State& state, const std::vector<std::string>& steps) {
    auto view = openWithFoldedTexts(sharedJournal());
    QLineEdit* field = view->sidebar()->searchField();
    size_t step = 0;
    for (auto _ : state) {
        field->setText(QString::fromStdString(steps[step++ % steps.size()]));
        QCoreApplication::processEvents();
    }
}

void SearchKeystroke(benchmark::State& state) { typeIntoSearchField(state, bench::kQueryKeystrokes); }

// The worst keystroke: the first character into an empty field, listing almost every record.
void SearchFirstKeystroke(benchmark::State& state) {
    auto view = openWithFoldedTexts(sharedJournal());
    QLineEdit* field = view->sidebar()->searchField();
    for (auto _ : state) {
        field->setText(QStringLiteral("照"));
        QCoreApplication::processEvents();
        state.PauseTiming();
        field->clear();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}

// Words that no record holds: every keystroke reads all 50 MB of text to the end.
void SearchKeystrokeWithoutMatches(benchmark::State& state) {
    typeIntoSearchField(state, {"q", "qz", "qzx", "", "伞", "伞z", ""});
}

// The same keystrokes through the derived values alone, without the widgets.
void SearchKeystrokeDerivedValuesOnly(benchmark::State& state) {
    Journal& j = sharedJournal();
    RecordsBrowser browser;
    browser.setRecords(j.controller->records());
    BrowserState browsing = BrowserState::openingOn("2024-05-01");
    editQuery(browsing, "x");
    (void)browser.timeline(browsing);
    const std::vector<std::string>& steps = bench::kQueryKeystrokes;
    size_t step = 0;
    for (auto _ : state) {
        editQuery(browsing, steps[step++ % steps.size()]);
        benchmark::DoNotOptimize(browser.timeline(browsing));
    }
}

void ChangeDay(benchmark::State& state) {
    Journal& j = sharedJournal();
    auto view = openWindow(j);
    const std::vector<std::string> days{"2024-04-30", "2023-06-01", "2022-01-15", "2024-05-01"};
    size_t step = 0;
    for (auto _ : state) {
        view->navigateTo(days[step++ % days.size()]);
        QCoreApplication::processEvents();
    }
}

void ChangeApplicationFilterOverAllDays(benchmark::State& state) {
    Journal& j = sharedJournal();
    auto view = openWindow(j);
    view->navigateTo(std::nullopt);
    size_t step = 0;
    for (auto _ : state) {
        view->chooseApplication(bench::applicationFilterAt(step++));
        QCoreApplication::processEvents();
    }
}

}  // namespace

BENCHMARK(OpenRecordsWindow)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(SearchKeystroke)->Unit(benchmark::kMillisecond);
BENCHMARK(SearchFirstKeystroke)->Unit(benchmark::kMillisecond);
BENCHMARK(SearchKeystrokeWithoutMatches)->Unit(benchmark::kMillisecond);
BENCHMARK(SearchKeystrokeDerivedValuesOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(ChangeDay)->Unit(benchmark::kMillisecond);
BENCHMARK(ChangeApplicationFilterOverAllDays)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
