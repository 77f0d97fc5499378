// The export sheet and the statistics view over years of journal: 100,000 records (about 50 MB
// of text) over 1,000 days in 12 applications, measured through the real widgets (offscreen).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QScrollArea>

#include <random>

#include "BenchJournal.h"
#include "Kelvora/Views/AIImportView.h"
#include "Kelvora/Views/ApplicationIcon.h"
#include "Kelvora/Views/StatisticsView.h"
#include "Platform/Controller/FakeDesktopServices.h"
#include "Platform/Controller/RecorderController.h"
#include "Platform/Scripted/ManualMainLoop.h"
#include "Platform/Scripted/ScriptedCapturePlatform.h"

using namespace brantle;

namespace {

using bench::kNow;
using bench::kRecords;

RecordList journal() { return RecordList(bench::benchJournal()); }

// The records and their search facts, as the records window holds them when the user opens
// the sheet or the statistics; the controller is only there to receive copy and save.
struct Journal {
    Journal() : records(journal()) {
        index.update(records);
        facts = index.facts();
        controller = std::make_unique<RecorderController>(
            std::vector<std::string>{"brantle"}, std::filesystem::temp_directory_path() / "brantle-export-bench",
            RecorderController::Environment{loop, desktop, platform});
    }
    RecordList records;
    RecordSearchIndex index;
    RecordSearchIndex::Facts facts;
    ManualMainLoop loop{kNow};
    FakeDesktopServices desktop;
    ScriptedCapturePlatform platform;
    std::unique_ptr<RecorderController> controller;
    ApplicationIconProvider icons{desktop};
};

Journal& sharedJournal() {
    static Journal journal;
    return journal;
}

std::unique_ptr<AIImportView> openSheet(Journal& j, ExportOpening opening) {
    auto sheet = std::make_unique<AIImportView>(AIImportView::Services{*j.controller, j.icons, j.loop}, j.records,
                                                j.facts, std::move(opening), themeColors(Appearance::light));
    sheet->show();
    QCoreApplication::processEvents();
    return sheet;
}

// Opened from "全部记录": every record of every day is listed.
void OpenExportSheetOnAllDays(benchmark::State& state) {
    Journal& j = sharedJournal();
    for (auto _ : state) {
        auto sheet = openSheet(j, ExportOpening{});
        benchmark::DoNotOptimize(sheet.get());
        state.PauseTiming();
        sheet.reset();
        state.ResumeTiming();
    }
}

void ExportChangeStartDay(benchmark::State& state) {
    Journal& j = sharedJournal();
    auto sheet = openSheet(j, ExportOpening{});
    const std::vector<std::string> days{"2024-04-01", "2022-01-15", "2023-06-01", "2021-08-06"};
    size_t step = 0;
    for (auto _ : state) {
        sheet->setStartDay(days[step++ % days.size()]);
        QCoreApplication::processEvents();
    }
}

void ExportChangeApplication(benchmark::State& state) {
    Journal& j = sharedJournal();
    auto sheet = openSheet(j, ExportOpening{});
    size_t step = 0;
    for (auto _ : state) {
        sheet->chooseApplication(bench::applicationFilterAt(step++));
        QCoreApplication::processEvents();
    }
}

// Types "照片 café" one character at a time over all days, then empties the field.
void ExportQueryKeystroke(benchmark::State& state) {
    Journal& j = sharedJournal();
    auto sheet = openSheet(j, ExportOpening{});
    const std::vector<std::string>& steps = bench::kQueryKeystrokes;
    size_t step = 0;
    for (auto _ : state) {
        sheet->setQuery(steps[step++ % steps.size()]);
        QCoreApplication::processEvents();
    }
}

// The worst keystroke: the first character into an empty field, listing almost every record.
void ExportFirstQueryKeystroke(benchmark::State& state) {
    Journal& j = sharedJournal();
    auto sheet = openSheet(j, ExportOpening{});
    for (auto _ : state) {
        sheet->setQuery("照");
        QCoreApplication::processEvents();
        state.PauseTiming();
        state.counters["rows built"] = static_cast<double>(sheet->rows().size());
        state.counters["list height"] = sheet->list()->viewport()->height();
        sheet->setQuery("");
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}

// Works everything out from the records and draws the view, for the last seven days
// (argument 1) or for everything (0).
void DrawStatistics(benchmark::State& state) {
    Journal& j = sharedJournal();
    StatisticsView view(j.icons, j.loop, [](const std::string&) {});
    view.resize(1060, 740);
    view.setWeekOnly(state.range(0) == 1);
    view.show();
    QCoreApplication::processEvents();
    for (auto _ : state) {
        view.setRecords(j.records, [&j](size_t position) { return j.facts->characters(position); });
        QCoreApplication::processEvents();
        view.repaint();
    }
}

}  // namespace

BENCHMARK(OpenExportSheetOnAllDays)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(ExportChangeStartDay)->Unit(benchmark::kMillisecond);
BENCHMARK(ExportChangeApplication)->Unit(benchmark::kMillisecond);
BENCHMARK(ExportQueryKeystroke)->Unit(benchmark::kMillisecond);
BENCHMARK(ExportFirstQueryKeystroke)->Unit(benchmark::kMillisecond);
BENCHMARK(DrawStatistics)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
