// The daily reader, the strict parse of one generated day of about 1 MB into its records,
// against the floor of any line-based reader: a memchr scan of its lines. The store's whole
// reading of the day is reported apart ("load_us"): the UTF-8 check before the parse and the
// masking after it, which are loading's cost as `brantle-cli check` shows it end to end
// (cli_bench), and each of them alone. All are timed in the same run, by the thread's CPU
// time, as the machine may be shared. A reading ends with the day's records made: freeing
// them is their holder's work, later (the store keeps them), and is reported apart
// ("free_us").
// Goal: reader / line scan <= 3.
#include <benchmark/benchmark.h>

#include <cstring>
#include <optional>

#include "Core/CredentialRedaction.h"
#include "Core/RecordExport.h"
#include "Core/UnicodeText.h"
#include "Platform/Store/RecordStore.h"
#include "bench/support/JournalGenerator.h"
#include "bench/support/ThreadTime.h"

namespace brantle {
namespace {

template <typename Work>
double secondsOf(Work&& work) {
    const double start = bench::threadSeconds();
    work();
    return bench::threadSeconds() - start;
}

size_t scanLines(const std::string& file) {
    size_t markers = 0;
    const char* at = file.data();
    const char* end = at + file.size();
    while (at < end) {
        const auto* newline = static_cast<const char*>(std::memchr(at, '\n', static_cast<size_t>(end - at)));
        const char* lineEnd = newline ? newline : end;
        if (lineEnd > at && *at == '<') ++markers;
        at = lineEnd + 1;
    }
    return markers;
}

void BM_ReadADay(benchmark::State& state) {
    const std::vector<InputRecord> records = bench::journalDay(0, 1'000'000);
    const std::string file = RecordExport::markdown(records, "输入记录 · " + records.front().day);
    const std::string day = records.front().day;
    double scan = 0, utf8 = 0, reading = 0, masking = 0, loading = 0, freeing = 0;
    for (auto _ : state) {
        scan += secondsOf([&] { benchmark::DoNotOptimize(scanLines(file)); });
        utf8 += secondsOf([&] { benchmark::DoNotOptimize(firstIllFormedUTF8(file)); });
        std::optional<Expected<std::vector<InputRecord>, MarkdownError>> read;
        const double parse = secondsOf([&] { read.emplace(RecordExport::records(file)); });
        const auto& parsed = *read;
        if (!parsed || parsed->size() != records.size()) state.SkipWithError("the day did not read back");
        masking += secondsOf([&] {
            size_t toMask = 0;
            for (const InputRecord& record : *parsed) toMask += CredentialRedaction::mightNeedMasking(record);
            benchmark::DoNotOptimize(toMask);
        });
        std::optional<Expected<std::vector<InputRecord>, StoreError>> loaded;
        loading += secondsOf([&] {
            if (firstIllFormedUTF8(file)) state.SkipWithError("not UTF-8");
            loaded.emplace(RecordStore::recordsOfDailyFile(file, day));
        });
        if (!*loaded || (*loaded)->size() != records.size()) state.SkipWithError("the day did not read back");
        read.reset();
        freeing += secondsOf([&] { loaded.reset(); });
        reading += parse;
        state.SetIterationTime(parse);
    }
    const double n = static_cast<double>(state.iterations());
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(file.size()));
    state.counters["day_MB"] = static_cast<double>(file.size()) / 1e6;
    state.counters["line_scan_us"] = scan / n * 1e6;
    state.counters["reader_us"] = reading / n * 1e6;
    state.counters["reader_over_scan"] = reading / scan;
    state.counters["utf8_us"] = utf8 / n * 1e6;
    state.counters["masking_us"] = masking / n * 1e6;
    state.counters["load_us"] = loading / n * 1e6;
    state.counters["load_over_scan"] = loading / scan;
    state.counters["free_us"] = freeing / n * 1e6;
}
BENCHMARK(BM_ReadADay)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(50)->Repetitions(3)->ReportAggregatesOnly();

}  // namespace
}  // namespace brantle
