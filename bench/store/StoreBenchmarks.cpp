// The cost of saving into a busy day and of loading years of daily files.
#include <benchmark/benchmark.h>

#include <unicode/gregocal.h>
#include <unicode/timezone.h>

#include <malloc.h>

#include <cstdlib>
#include <fstream>
#include <random>

#include "Core/RecordExport.h"
#include "Platform/Store/DailyFiles.h"
#include "Platform/Store/RecordStore.h"

namespace brantle {
namespace {

namespace fs = std::filesystem;

class TemporaryFolder {
public:
    TemporaryFolder() {
        std::string pattern = (fs::temp_directory_path() / "brantle-bench-XXXXXX").string();
        path_ = ::mkdtemp(pattern.data());
    }
    ~TemporaryFolder() { fs::remove_all(path_); }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

Instant midnightUTC(int year, int month, int day) {
    UErrorCode status = U_ZERO_ERROR;
    icu::GregorianCalendar calendar(icu::TimeZone::getGMT()->clone(), status);
    calendar.clear();
    calendar.set(year, month - 1, day);
    return instantFromICUDate(calendar.getTime(status));
}

// Records of one day with texts of mixed Chinese and ASCII around `textBytes` bytes each.
std::vector<InputRecord> dayOfRecords(Instant midnight, size_t count, size_t textBytes, std::mt19937& random) {
    std::vector<InputRecord> records;
    const std::string pieces[] = {"今天的会议记录", " meeting notes ", "，然后", "\n", "ok "};
    for (size_t i = 0; i < count; ++i) {
        std::string typed;
        while (typed.size() < textBytes) typed += pieces[random() % std::size(pieces)];
        std::vector<TextRun> runs{{typed, TextOrigin::input}};
        records.push_back(InputRecord::make(Uuid::random(), midnight + static_cast<double>(i) * 40.0 + 0.25,
                                            std::nullopt, std::nullopt, "UTC", {"Editor", "org.example.Editor"},
                                            std::move(runs), true));
    }
    return records;
}

void writeDay(const fs::path& daily, const std::vector<InputRecord>& records) {
    const std::string day = records.front().day;
    std::ofstream(daily / (day + ".md"), std::ios::binary) << RecordExport::markdown(records, "输入记录 · " + day);
}

long residentKilobytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    }
    return 0;
}

// One upsert into a day of 2,000 records (about 1 MB), durable write included.
void BM_ApplyOneUpsertIntoBusyDay(benchmark::State& state) {
    TemporaryFolder folder;
    std::mt19937 random(7);
    fs::create_directories(folder.path() / "Daily");
    std::vector<InputRecord> day = dayOfRecords(midnightUTC(2024, 5, 1), 2000, 60, random);
    writeDay(folder.path() / "Daily", day);
    state.counters["day_file_bytes"] = static_cast<double>(fs::file_size(folder.path() / "Daily" / "2024-05-01.md"));
    auto store = RecordStore::open(folder.path());
    InputRecord edited = day[1000];
    int version = 0;
    for (auto _ : state) {
        edited.runs[0].text = "edit " + std::to_string(++version);
        auto outcome = store->apply({RecordMutation::upsert(edited)});
        if (!outcome) state.SkipWithError(outcome.error().message.c_str());
    }
}
BENCHMARK(BM_ApplyOneUpsertIntoBusyDay)->Unit(benchmark::kMillisecond)->Iterations(40)->Repetitions(3)->ReportAggregatesOnly();

// One save into a day of about 1 MB, with only that day in the folder (argument 0) or with a
// year of other days loaded beside it (argument 1), and the durable-replace floor: writing the
// same bytes once, flushed and renamed. A save should cost about the same either way.
void BM_SaveIntoDayWithOrWithoutAYear(benchmark::State& state) {
    TemporaryFolder folder;
    std::mt19937 random(7);
    const fs::path daily = folder.path() / "Daily";
    fs::create_directories(daily);
    const Instant today = midnightUTC(2024, 5, 1);
    std::vector<InputRecord> day = dayOfRecords(today, 2000, 420, random);
    writeDay(daily, day);
    if (state.range(0) == 1) {
        for (int d = 1; d <= 364; ++d) writeDay(daily, dayOfRecords(today - d * 86400.0, 240, 420, random));
    }
    auto store = RecordStore::open(folder.path());
    InputRecord edited = day.back();
    int version = 0;
    for (auto _ : state) {
        edited.runs[0].text += std::to_string(++version);
        auto outcome = store->apply({RecordMutation::upsert(edited)});
        if (!outcome) state.SkipWithError(outcome.error().message.c_str());
    }
    state.counters["records_loaded"] = static_cast<double>(store->records().size());
    state.counters["day_file_MB"] = static_cast<double>(fs::file_size(daily / "2024-05-01.md")) / 1e6;
}
BENCHMARK(BM_SaveIntoDayWithOrWithoutAYear)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(30)->Repetitions(3)->ReportAggregatesOnly();

void BM_DurableReplaceFloor(benchmark::State& state) {
    TemporaryFolder folder;
    std::mt19937 random(7);
    const std::string text = RecordExport::markdown(dayOfRecords(midnightUTC(2024, 5, 1), 2000, 420, random), "输入记录 · 2024-05-01");
    for (auto _ : state) {
        auto outcome = replaceFileAtomically(folder.path() / "2024-05-01.md", text);
        if (!outcome) state.SkipWithError(outcome.error().message.c_str());
    }
}
BENCHMARK(BM_DurableReplaceFloor)->Unit(benchmark::kMillisecond)->Iterations(30)->Repetitions(3)->ReportAggregatesOnly();

// Saving the record being typed as the last of a day of N records of the same size: the cost
// grows with the day's bytes (writing it), never again with re-reading it.
void BM_SaveTheLastRecordOfADay(benchmark::State& state) {
    TemporaryFolder folder;
    std::mt19937 random(7);
    const fs::path daily = folder.path() / "Daily";
    fs::create_directories(daily);
    std::vector<InputRecord> day = dayOfRecords(midnightUTC(2024, 5, 1), static_cast<size_t>(state.range(0)), 150, random);
    writeDay(daily, day);
    auto store = RecordStore::open(folder.path());
    InputRecord typing = day.back();
    for (auto _ : state) {
        typing.runs[0].text += "字";
        auto outcome = store->apply({RecordMutation::upsert(typing)});
        if (!outcome) state.SkipWithError(outcome.error().message.c_str());
    }
    state.counters["day_file_MB"] = static_cast<double>(fs::file_size(daily / "2024-05-01.md")) / 1e6;
}
BENCHMARK(BM_SaveTheLastRecordOfADay)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(30)->Repetitions(3)->ReportAggregatesOnly();

// A year of daily files holding about 100 MB.
void BM_LoadYearOfDailyFiles(benchmark::State& state) {
    TemporaryFolder folder;
    const fs::path daily = folder.path() / "Daily";
    fs::create_directories(daily);
    std::mt19937 random(11);
    const Instant firstDay = midnightUTC(2023, 1, 1);
    for (int d = 0; d < 365; ++d) writeDay(daily, dayOfRecords(firstDay + d * 86400.0, 500, 60, random));
    double totalBytes = 0;
    for (const auto& entry : fs::directory_iterator(daily)) totalBytes += static_cast<double>(entry.file_size());

    double residentRatio = 0;
    for (auto _ : state) {
        ::malloc_trim(0);  // hand back what writing the files left free, so the load is measured alone
        const long before = residentKilobytes();
        auto store = RecordStore::open(folder.path());
        const long after = residentKilobytes();
        if (!store || store->records().size() != 365u * 500u) state.SkipWithError("load failed");
        residentRatio = static_cast<double>(after - before) * 1024.0 / totalBytes;
    }
    state.counters["folder_MB"] = totalBytes / 1e6;
    state.counters["resident_per_file_byte"] = residentRatio;
}
BENCHMARK(BM_LoadYearOfDailyFiles)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly();

}  // namespace
}  // namespace brantle
