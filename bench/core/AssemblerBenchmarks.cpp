// What one reading of a very large field costs the segment assembler, next to a full grapheme
// split and a plain comparison of the same text.
#include <benchmark/benchmark.h>

#include <random>

#include "Core/GraphemeCursor.h"
#include "Core/SegmentAssembler.h"
#include "Core/UnicodeText.h"

namespace brantle {
namespace {

constexpr size_t kFieldUnits = 1'000'000;
constexpr Instant kStart = 736257600.0;

// Mixed ASCII words, Chinese and emoji ZWJ sequences, about one million UTF-16 units.
const std::u16string& largeField() {
    static const std::u16string text = [] {
        const std::u16string pieces[] = {u"hello ", u"world, ", u"记录", u"中文输入", u"。",
                                         u"\U0001F468\u200D\U0001F469\u200D\U0001F467",
                                         u"\U0001F44D\U0001F3FD", u"\n", u"caf\u00E9 "};
        std::mt19937 random(42);
        std::u16string out;
        while (out.size() < kFieldUnits) out += pieces[random() % std::size(pieces)];
        out.resize(kFieldUnits);
        // Never end in half a surrogate pair.
        if ((out.back() & 0xFC00) == 0xD800) out.back() = u'x';
        return out;
    }();
    return text;
}

std::u16string withCharacterInMiddle(const std::u16string& text) {
    size_t middle = text.size() / 2;
    while ((text[middle] & 0xFC00) == 0xDC00) ++middle;
    std::u16string edited = text;
    edited.insert(middle, u"字");
    return edited;
}

// One character typed into the middle, then removed again, alternately.
void BM_ObserveOneCharacterTypedInMiddle(benchmark::State& state) {
    const std::u16string& base = largeField();
    const std::u16string edited = withCharacterInMiddle(base);
    SegmentAssembler assembler({"Editor", "x.editor"}, base, kStart, "UTC");
    Instant now = kStart;
    bool typed = false;
    for (auto _ : state) {
        state.PauseTiming();
        std::u16string reading = typed ? base : edited;
        typed = !typed;
        now += 1.0;
        state.ResumeTiming();
        auto mutations = assembler.observe(std::move(reading), now, std::nullopt, false, false);
        benchmark::DoNotOptimize(mutations);
    }
    state.counters["bytes_per_character"] =
        static_cast<double>(assembler.memoryFootprint()) /
        static_cast<double>(GraphemeCursor(assembler.text()).allBoundaries().size() - 1);
    state.counters["bytes_per_unit"] =
        static_cast<double>(assembler.memoryFootprint()) / static_cast<double>(assembler.text().size());
}
BENCHMARK(BM_ObserveOneCharacterTypedInMiddle)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly();

// A reading equal to the previous one.
void BM_ObserveUnchangedReading(benchmark::State& state) {
    const std::u16string& base = largeField();
    SegmentAssembler assembler({"Editor", "x.editor"}, base, kStart, "UTC");
    for (auto _ : state) {
        state.PauseTiming();
        std::u16string reading = base;
        state.ResumeTiming();
        auto mutations = assembler.observe(std::move(reading), kStart + 1, std::nullopt, false, false);
        benchmark::DoNotOptimize(mutations);
    }
}
BENCHMARK(BM_ObserveUnchangedReading)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly();

// The floor: comparing two equal readings.
void BM_CompareTwoReadings(benchmark::State& state) {
    const std::u16string& base = largeField();
    const std::u16string copy = base;
    for (auto _ : state) {
        bool same = sameUnits(base, copy);
        benchmark::DoNotOptimize(same);
    }
}
BENCHMARK(BM_CompareTwoReadings)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly();

// What the straightforward algorithm pays before it can even compare: a full grapheme split.
void BM_FullGraphemeSplit(benchmark::State& state) {
    const std::u16string& base = largeField();
    for (auto _ : state) {
        auto boundaries = GraphemeCursor(base).allBoundaries();
        benchmark::DoNotOptimize(boundaries);
    }
}
BENCHMARK(BM_FullGraphemeSplit)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly();

}  // namespace
}  // namespace brantle
