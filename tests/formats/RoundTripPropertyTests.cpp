/*
 * Writes generated records as a daily markdown file, reads the file back and expects the same
 * records, then writes those again and expects the same bytes. RecordGenerator draws its choices
 * from one seeded random engine, and its text pieces are joined without separators, so troublesome
 * sequences also form where two pieces meet. The records come back ordered by start time, so the
 * test sorts its own copy before comparing.
 */
#include <gtest/gtest.h>

#include <random>

#include "Core/RecordExport.h"

namespace brantle {
namespace {

// Builds records from pieces chosen to trouble a text format: every kind of line break,
// backtick runs of every length, lines that look like the file's own markers and fences,
// JSON, emoji, right-to-left text, combining marks and very long lines.
class RecordGenerator {
public:
    explicit RecordGenerator(unsigned seed) : random_(seed) {}

    InputRecord record() {
        InputRecord record;
        // The id does not come from random_, so the fixed seed does not determine it.
        record.id = Uuid::random();
        record.startedAt = instant();
        // One time in four the two times are equal; otherwise they are independent, and the update
        // may lie before the start.
        record.updatedAt = chance(4) ? record.startedAt : instant();
        // Two days in three are arbitrary text, so the writer cannot count on a date here.
        record.day = chance(3) ? "2024-05-01" : text(3);
        record.timeZoneID = pick(kZones);
        record.app = {text(3), chance(2) ? "x.editor" : text(2)};
        record.isFinal = chance(2);
        const int runs = uniform(0, 5);
        for (int i = 0; i < runs; ++i) {
            // A run may have empty text, and neighbouring runs may share an origin; both must come
            // back as separate runs.
            record.runs.push_back({text(12), pick(std::vector{TextOrigin::input, TextOrigin::paste,
                                                              TextOrigin::unconfirmed})});
        }
        return record;
    }

private:
    // Includes a zone that does not exist, an empty name and one with a line break: the file must
    // still be written, and the name kept as it was.
    inline static const std::vector<std::string> kZones = {
        "Asia/Shanghai", "UTC", "America/New_York", "Europe/Berlin", "Mars/Olympus", "", "a\nb"};

    int uniform(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
    bool chance(int oneIn) { return uniform(1, oneIn) == 1; }
    template <typename T>
    T pick(const std::vector<T>& items) {
        // uniform() includes both ends, hence the minus one. The list must not be empty.
        return items[static_cast<size_t>(uniform(0, static_cast<int>(items.size()) - 1))];
    }

    Instant instant() {
        // Covers whole seconds, times near the present range, very large ones and the extremes of
        // double. In the last case the factor is at most 1 in magnitude and the exponent at most
        // 1023, so the result stays finite, while exponents near -1074 give subnormal values or
        // zero.
        switch (uniform(0, 3)) {
            case 0: return std::floor(std::uniform_real_distribution<double>(-1e9, 2e9)(random_));
            case 1: return std::uniform_real_distribution<double>(7e8, 8e8)(random_);
            case 2: return std::uniform_real_distribution<double>(-1e12, 1e12)(random_);
            default: return std::ldexp(std::uniform_real_distribution<double>(-1, 1)(random_),
                                       uniform(-1074, 1023));
        }
    }

    std::string piece() {
        static const std::vector<std::string> pieces = {
            "", "a", "Hi,", " ", "  ", "\t", "\n", "\n\n", "\r", "\r\n", "\v", "\f", "\u0085",
            "\u2028", "\u2029", std::string(1, '\0'), "<!-- zorvane-end -->",
            "<!-- zorvane-record {\"schemaVersion\":1} -->",
            "<!-- zorvane-run {\"origin\":\"input\",\"utf8Count\":3} -->", "-->", "<!--",
            "```text", "````", "~~~", "# ", "## ", "暂无记录。", "输入：", "**粘贴：**",
            "来源未确认：", "应用：", "{\"a\":[1,\"b\"]}", "\"", "\\", "\\u003C", "<>&", "*_[]#|!~{}",
            "😀", "👨‍👩‍👧", "🇨🇳", "e\u0301", "\u0600#", "שלום עולם", "مرحبا", "\u202Eabc",
            "微信", "\xEF\xBB\xBF", "ghp_", "AKIA"};
        // One piece in ten is a run of 1 to 14 backticks. A long line comes up about once in 200
        // pieces; when that chance fails, kind 1 falls through to the list.
        const int kind = uniform(0, 9);
        if (kind == 0) return std::string(static_cast<size_t>(uniform(1, 14)), '`');
        if (kind == 1 && chance(20)) return std::string(static_cast<size_t>(uniform(1, 20000)), 'x');
        return pick(pieces);
    }

    std::string text(int maxPieces) {
        std::string out;
        const int count = uniform(0, maxPieces);
        for (int i = 0; i < count; ++i) out += piece();
        return out;
    }

    // Every draw advances this engine, so adding or moving one changes all the values generated
    // after it.
    std::mt19937 random_;
};

TEST(DailyMarkdownRoundTrip, EveryWrittenFileReadsBackToItsRecords) {
    RecordGenerator generator(20240501);
    for (int file = 0; file < 1000; ++file) {
        std::vector<InputRecord> records;
        // Gives 0 to 6 records, so every seventh file, starting with the first, is empty.
        const int count = file % 7;
        for (int i = 0; i < count; ++i) records.push_back(generator.record());
        // For example, file 3 has three records, and the first two start at the same instant.
        if (count > 1 && file % 3 == 0) records[1].startedAt = records[0].startedAt;  // a tie

        const std::string written = RecordExport::markdown(records, "输入记录 · 2024-05-01");
        const auto read = RecordExport::records(written);
        ASSERT_TRUE(read) << "file " << file << ": " << read.error().message << "\n" << written;

        std::vector<InputRecord> expected = records;
        // The sort must be stable: records with equal start times are expected in the order they
        // were given to the writer.
        std::stable_sort(expected.begin(), expected.end(),
                         [](const InputRecord& a, const InputRecord& b) {
                             return a.startedAt < b.startedAt;
                         });
        ASSERT_EQ(*read, expected) << "file " << file << "\n" << written;
        for (size_t r = 0; r < expected.size(); ++r) {
            for (size_t i = 0; i < expected[r].runs.size(); ++i) {
                // Compares the text directly, so the check does not depend on what equality of
                // whole records counts as equal. The indexing relies on the assertion above having
                // matched the runs.
                ASSERT_EQ((*read)[r].runs[i].text, expected[r].runs[i].text);  // byte for byte
            }
            ASSERT_EQ((*read)[r].app.name, expected[r].app.name);
        }
        // Writing what was read gives the same file again.
        ASSERT_EQ(RecordExport::markdown(*read, "输入记录 · 2024-05-01"), written);
    }
}

}  // namespace
}  // namespace brantle
