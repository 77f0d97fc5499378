// Reading one generated day of about 1 MB as the store does (UTF-8 check, strict parse,
// masking) against the floor of any line-based reader: a memchr scan of its lines. Both are
// timed in the same run, by the thread's CPU time, as the machine may be shared.
// Goal: reader / line scan <= 3.
#include <benchmark/benchmark.h>

#include <cstring>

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
    double scan = 0, parse = 0, read = 0;
    for (auto _ : state) {
        scan += secondsOf([&] { benchmark::DoNotOptimize(scanLines(file)); });
        parse += secondsOf([&] {
            auto parsed = RecordExport::records(file);
            if (!parsed || parsed->size() != records.size()) state.SkipWithError("the day did not read back");
            benchmark::DoNotOptimize(parsed);
        });
        const double whole = secondsOf([&] {
            if (firstIllFormedUTF8(file)) state.SkipWithError("not UTF-8");
            auto loaded = RecordStore::recordsOfDailyFile(file, day);
            if (!loaded || loaded->size() != records.size()) state.SkipWithError("the day did not read back");
            benchmark::DoNotOptimize(loaded);
        });
        read += whole;
        state.SetIterationTime(whole);
    }
    const double n = static_cast<double>(state.iterations());
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(file.size()));
    state.counters["day_MB"] = static_cast<double>(file.size()) / 1e6;
    state.counters["line_scan_us"] = scan / n * 1e6;
    state.counters["parse_us"] = parse / n * 1e6;
    state.counters["reader_us"] = read / n * 1e6;
    state.counters["reader_over_scan"] = read / scan;
    state.counters["parse_over_scan"] = parse / scan;
}
BENCHMARK(BM_ReadADay)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(50)->Repetitions(3)->ReportAggregatesOnly();

}  // namespace
}  // namespace brantle
