// The cost of saving into a busy day and of loading a year of daily files, on the shared
// generated journal. Each goal is a ratio of two costs measured in the same run.
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>

#include "Core/RecordExport.h"
#include "Platform/Store/DailyFiles.h"
#include "Platform/Store/RecordStore.h"
#include "bench/support/JournalGenerator.h"

namespace brantle {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

class TemporaryFolder {
public:
    TemporaryFolder() {
        std::string pattern = (fs::temp_directory_path() / "brantle-bench-XXXXXX").string();
        path_ = ::mkdtemp(pattern.data());
        fs::create_directories(path_ / "Daily");
    }
    ~TemporaryFolder() { fs::remove_all(path_); }
    const fs::path& path() const { return path_; }
    fs::path daily() const { return path_ / "Daily"; }

private:
    fs::path path_;
};

long residentKilobytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    }
    return 0;
}

template <typename Work>
double millisecondsOf(Work&& work) {
    const auto start = Clock::now();
    work();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Saves an edit of `record` and fails the benchmark when the store refuses it.
void save(benchmark::State& state, RecordStore& store, const InputRecord& record) {
    auto outcome = store.apply({RecordMutation::upsert(record)});
    if (!outcome) state.SkipWithError(outcome.error().message.c_str());
}

// One save into a day of about 1 MB with a generated year loaded (the time shown), the same
// save with only that day loaded, and the durable-replace floor: writing the day's bytes once,
// flushed and renamed. Goals: year / day-only <= 1.5, year / floor <= 2.
void BM_SaveIntoADayOfAYear(benchmark::State& state) {
    TemporaryFolder year;
    TemporaryFolder alone;
    TemporaryFolder floor;
    bench::writeJournal(year.daily());
    const std::vector<InputRecord> day = bench::journalDay(0, 1'000'000);
    bench::writeDailyFile(year.daily(), day);
    const std::uint64_t dayBytes = bench::writeDailyFile(alone.daily(), day);
    auto yearStore = RecordStore::open(year.path());
    auto dayStore = RecordStore::open(alone.path());
    if (!yearStore || !dayStore) {
        state.SkipWithError("could not open the stores");
        return;
    }
    InputRecord edited = day.back();
    edited.isFinal = false;
    const std::string dayText = RecordExport::markdown(day, "输入记录 · " + day.front().day);
    // The year was just written; in use it was written long before. Its pages still going to
    // disk would slow down whichever save runs beside them.
    ::sync();

    double yearTotal = 0, aloneTotal = 0, floorTotal = 0;
    for (auto _ : state) {
        edited.runs.back().text += "字";
        const double withYear = millisecondsOf([&] { save(state, *yearStore, edited); });
        aloneTotal += millisecondsOf([&] { save(state, *dayStore, edited); });
        floorTotal += millisecondsOf([&] { (void)replaceFileAtomically(floor.daily() / "floor.md", dayText); });
        yearTotal += withYear;
        state.SetIterationTime(withYear / 1000.0);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["records_loaded"] = static_cast<double>(yearStore->records().size());
    state.counters["day_file_MB"] = static_cast<double>(dayBytes) / 1e6;
    state.counters["year_ms"] = yearTotal / n;
    state.counters["day_only_ms"] = aloneTotal / n;
    state.counters["floor_ms"] = floorTotal / n;
    state.counters["year_over_day_only"] = yearTotal / aloneTotal;
    state.counters["year_over_floor"] = yearTotal / floorTotal;
}
BENCHMARK(BM_SaveIntoADayOfAYear)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30)->Repetitions(3)->ReportAggregatesOnly();

// Saving the record being typed as the last of a day of 5,000 records (the time shown) and of
// a day of 1,000 records of the same sizes: the cost grows with writing the day's bytes,
// never again with re-reading them. Goal: 5,000th / 1,000th <= 2.
void BM_SaveTheLastRecordOfABusyDay(benchmark::State& state) {
    TemporaryFolder small;
    TemporaryFolder large;
    const std::vector<InputRecord> thousand = bench::journalDayOfRecords(0, 1000);
    const std::vector<InputRecord> fiveThousand = bench::journalDayOfRecords(0, 5000);
    const std::uint64_t smallBytes = bench::writeDailyFile(small.daily(), thousand);
    const std::uint64_t largeBytes = bench::writeDailyFile(large.daily(), fiveThousand);
    auto smallStore = RecordStore::open(small.path());
    auto largeStore = RecordStore::open(large.path());
    if (!smallStore || !largeStore) {
        state.SkipWithError("could not open the stores");
        return;
    }
    InputRecord typingSmall = thousand.back();
    InputRecord typingLarge = fiveThousand.back();
    typingSmall.isFinal = typingLarge.isFinal = false;
    double smallTotal = 0, largeTotal = 0;
    for (auto _ : state) {
        typingSmall.runs.back().text += "字";
        typingLarge.runs.back().text += "字";
        smallTotal += millisecondsOf([&] { save(state, *smallStore, typingSmall); });
        const double large5000 = millisecondsOf([&] { save(state, *largeStore, typingLarge); });
        largeTotal += large5000;
        state.SetIterationTime(large5000 / 1000.0);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["day_1000_MB"] = static_cast<double>(smallBytes) / 1e6;
    state.counters["day_5000_MB"] = static_cast<double>(largeBytes) / 1e6;
    state.counters["record_1000_ms"] = smallTotal / n;
    state.counters["record_5000_ms"] = largeTotal / n;
    state.counters["record_5000_over_1000"] = largeTotal / smallTotal;
}
BENCHMARK(BM_SaveTheLastRecordOfABusyDay)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30)->Repetitions(3)->ReportAggregatesOnly();

// Loading a generated year, and what it keeps resident per byte of the files.
void BM_LoadAYear(benchmark::State& state) {
    TemporaryFolder folder;
    const bench::WrittenJournal journal = bench::writeJournal(folder.daily());
    double residentRatio = 0;
    for (auto _ : state) {
        ::malloc_trim(0);  // hand back what writing the files left free, so the load is measured alone
        const long before = residentKilobytes();
        auto store = RecordStore::open(folder.path());
        const long after = residentKilobytes();
        if (!store || store->records().size() != journal.records) state.SkipWithError("load failed");
        residentRatio = static_cast<double>(after - before) * 1024.0 / static_cast<double>(journal.bytes);
    }
    state.counters["folder_MB"] = static_cast<double>(journal.bytes) / 1e6;
    state.counters["records"] = static_cast<double>(journal.records);
    state.counters["resident_per_file_byte"] = residentRatio;
}
BENCHMARK(BM_LoadAYear)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly();

}  // namespace
}  // namespace brantle
