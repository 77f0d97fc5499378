// Reading and writing a heavy day (about 1 MB, 2,000 records) beside a plain scan of its
// lines, and masking a 10 KB record that holds no credential.

#include <benchmark/benchmark.h>

#include <cstring>
#include <random>

#include "Core/InputRecord.h"
#include "Core/RecordExport.h"

namespace brantle {
namespace {

std::string prose(std::mt19937& random, size_t bytes) {
    static const std::vector<std::string> words = {
        "the", "meeting", "is", "moved", "to", "Thursday,", "please", "send", "notes", "and",
        "slides", "before", "noon.", "我们", "明天", "下午", "开会，", "请", "准备", "材料。",
        "git", "push", "--force-with-lease", "origin", "main", "https://example.org/a/b?c=d",
        "`code`", "**bold**", "email@example.com", "😀", "\n"};
    std::string out;
    while (out.size() < bytes) {
        out += words[std::uniform_int_distribution<size_t>(0, words.size() - 1)(random)];
        out += ' ';
    }
    return out;
}

std::vector<InputRecord> heavyDay() {
    std::mt19937 random(1);
    const std::vector<AppIdentity> apps = {{"Text Editor", "org.gnome.TextEditor"},
                                           {"Firefox", "org.mozilla.firefox"},
                                           {"微信", "com.tencent.WeChat"},
                                           {"Slack", "com.slack.Slack"}};
    std::vector<InputRecord> records;
    Instant at = 736214400.0 + 3600 * 7;  // 2024-05-01 15:00 in Shanghai
    for (int i = 0; i < 2000; ++i) {
        at += std::uniform_real_distribution<double>(2, 20)(random);
        std::vector<TextRun> runs;
        // Mostly one typed run, sometimes a paste and more typing after it.
        const int runCount = std::uniform_int_distribution<int>(0, 3)(random) == 0 ? 3 : 1;
        for (int r = 0; r < runCount; ++r) {
            runs.push_back({prose(random, runCount == 1 ? 30 : 12),
                            r == 1 ? TextOrigin::paste : TextOrigin::input});
        }
        records.push_back(InputRecord::make(Uuid::random(), at, at + 12.25, std::nullopt,
                                            "Asia/Shanghai", apps[static_cast<size_t>(i) % apps.size()],
                                            std::move(runs), true));
    }
    return records;
}

const std::vector<InputRecord>& dayRecords() {
    static const std::vector<InputRecord> records = heavyDay();
    return records;
}

const std::string& dayFile() {
    static const std::string file = RecordExport::markdown(dayRecords(), "输入记录 · 2024-05-01");
    return file;
}

// The floor for any line-based reader: find every line and look at its first byte.
void BM_RawLineScan(benchmark::State& state) {
    const std::string& file = dayFile();
    for (auto _ : state) {
        size_t lines = 0;
        size_t markers = 0;
        const char* at = file.data();
        const char* end = at + file.size();
        while (at < end) {
            const auto* newline = static_cast<const char*>(std::memchr(at, '\n', static_cast<size_t>(end - at)));
            const char* lineEnd = newline ? newline : end;
            if (lineEnd > at && *at == '<') ++markers;
            ++lines;
            at = lineEnd + 1;
        }
        benchmark::DoNotOptimize(lines);
        benchmark::DoNotOptimize(markers);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(file.size()));
}
BENCHMARK(BM_RawLineScan);

// A line splitter that keeps every line, as a line-based reader's first step.
void BM_RawLineSplit(benchmark::State& state) {
    const std::string& file = dayFile();
    std::vector<std::string_view> lines;
    for (auto _ : state) {
        lines.clear();
        const std::string_view text(file);
        size_t start = 0;
        while (true) {
            const size_t end = text.find('\n', start);
            lines.push_back(text.substr(start, end - start));
            if (end == std::string_view::npos) break;
            start = end + 1;
        }
        benchmark::DoNotOptimize(lines.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(file.size()));
}
BENCHMARK(BM_RawLineSplit);

void BM_ReadDailyFile(benchmark::State& state) {
    const std::string& file = dayFile();
    for (auto _ : state) {
        auto records = RecordExport::records(file);
        if (!records || records->size() != 2000) state.SkipWithError("file did not read back");
        benchmark::DoNotOptimize(records);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(file.size()));
    state.counters["file_bytes"] = static_cast<double>(file.size());
}
BENCHMARK(BM_ReadDailyFile);

void BM_WriteDailyFile(benchmark::State& state) {
    const std::vector<InputRecord>& records = dayRecords();
    size_t bytes = 0;
    for (auto _ : state) {
        std::string file = RecordExport::markdown(records, "输入记录 · 2024-05-01");
        bytes = file.size();
        benchmark::DoNotOptimize(file);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes));
}
BENCHMARK(BM_WriteDailyFile);

InputRecord tenKilobyteRecord(bool chinese) {
    std::mt19937 random(2);
    std::string text;
    if (chinese) {
        while (text.size() < 10'000) text += "今天下午三点在会议室讨论下一季度的计划，请大家准时参加。";
    } else {
        text = prose(random, 10'000);
    }
    return InputRecord::make(Uuid::random(), 736237407.5, std::nullopt, "2024-05-01",
                             "Asia/Shanghai", {"Editor", "x.editor"},
                             {{text.substr(0, 4000), TextOrigin::input},
                              {text.substr(4000), TextOrigin::paste}},
                             false);
}

void BM_MaskRecordWithoutCredential(benchmark::State& state) {
    const InputRecord record = tenKilobyteRecord(state.range(0) == 1);
    for (auto _ : state) {
        InputRecord masked = record.redactingCredentials();
        benchmark::DoNotOptimize(masked);
    }
    state.SetLabel(state.range(0) == 1 ? "10 KB Chinese" : "10 KB mixed prose");
}
BENCHMARK(BM_MaskRecordWithoutCredential)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// For comparison: the same record with one key in it goes through the regular expression.
void BM_MaskRecordWithCredential(benchmark::State& state) {
    InputRecord record = tenKilobyteRecord(false);
    record.runs[1].text += " AKIAIOSFODNN7EXAMPLE";
    for (auto _ : state) {
        InputRecord masked = record.redactingCredentials();
        benchmark::DoNotOptimize(masked);
    }
}
BENCHMARK(BM_MaskRecordWithCredential)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace brantle
