// The daily reader's quick ways (a text found by its stated length, the members read in the order
// they are written, a reference time read in one division) against the plain reading that walks
// every line and parses every number with from_chars, on generated days and on damaged copies.
#include <gtest/gtest.h>

#include <charconv>
#include <random>

#include "Core/RecordExport.h"
#include "FormatTestSupport.h"
#include "bench/support/JournalGenerator.h"

namespace brantle {
namespace {

// Two readings agree: the same error, or the same records with the same bytes in every field.
void expectSameReading(const std::string& file, const std::string& what) {
    const auto quick = RecordExport::records(file);
    const auto plain = RecordExport::recordsWalkingEveryLine(file);
    ASSERT_EQ(quick.hasValue(), plain.hasValue()) << what;
    if (!quick) {
        EXPECT_EQ(quick.error().message, plain.error().message) << what;
        return;
    }
    ASSERT_EQ(quick->size(), plain->size()) << what;
    for (size_t i = 0; i < quick->size(); ++i) {
        const InputRecord& a = (*quick)[i];
        const InputRecord& b = (*plain)[i];
        EXPECT_TRUE(a.id == b.id && a.startedAt == b.startedAt && a.updatedAt == b.updatedAt && a.day == b.day &&
                    a.timeZoneID == b.timeZoneID && a.app.name == b.app.name && a.app.bundleID == b.app.bundleID &&
                    a.isFinal == b.isFinal)
            << what << ", record " << i;
        ASSERT_EQ(a.runs.size(), b.runs.size()) << what;
        for (size_t r = 0; r < a.runs.size(); ++r) {
            EXPECT_EQ(a.runs[r].text, b.runs[r].text) << what;  // bytes, not canonical equivalence
            EXPECT_EQ(a.runs[r].origin, b.runs[r].origin) << what;
        }
    }
}

// Damage of the kinds hand edits and cut-off copies make, at random places.
std::string damaged(std::string file, std::mt19937& random) {
    const auto anywhere = [&] { return static_cast<size_t>(random() % (file.size() + 1)); };
    const auto lineStart = [&] {
        const size_t at = anywhere();
        const size_t feed = file.rfind('\n', at == 0 ? 0 : at - 1);
        return feed == std::string::npos ? 0 : feed + 1;
    };
    switch (random() % 9) {
        case 0: {  // a stated length one more or less, or another digit
            const size_t count = file.find("\"utf8Count\":", anywhere());
            if (count == std::string::npos) break;
            char& digit = file[count + 12];
            digit = random() % 2 ? static_cast<char>('0' + random() % 10) : static_cast<char>(digit + (random() % 2 ? 1 : -1));
            break;
        }
        case 1: file.insert(lineStart(), "```\n"); break;    // a line that closes a block early
        case 2: file.insert(lineStart(), "````\n"); break;   // one that only looks like it
        case 3: file.insert(lineStart(), "```"); break;      // a line that starts with one
        case 4: file.insert(anywhere(), "\n"); break;
        case 5: {
            const size_t at = anywhere();
            if (at < file.size()) file.erase(at, 1);
            break;
        }
        case 6: file.resize(anywhere()); break;              // cut off
        case 7: {  // a longer fence made as short as the block's text needs it not to be
            const size_t fence = file.find("````", anywhere());
            if (fence != std::string::npos) file.erase(fence, 1);
            break;
        }
        default: {  // the block's closing line with something after it
            const size_t closing = file.find("\n```\n", anywhere());
            if (closing != std::string::npos) file.insert(closing + 4, random() % 2 ? " " : "\r");
        }
    }
    return file;
}

TEST(ReaderDifferential, GeneratedDaysAndDamagedCopiesReadAsThePlainReadingReadsThem) {
    std::mt19937 random(16);
    for (int day = 0; day < 6; ++day) {
        std::vector<InputRecord> records = bench::journalDay(day, 40'000, 5);
        // Texts that need longer fences, fence-like lines and empty lines inside blocks.
        records.front().runs.front().text += "\n```\nx\n````\n\n";
        records.back().runs.back().text = "```";
        const std::string file = RecordExport::markdown(records, "输入记录 · " + records.front().day);
        expectSameReading(file, "day " + std::to_string(day));
        for (int round = 0; round < 250; ++round) {
            std::string copy = file;
            const int edits = 1 + static_cast<int>(random() % 3);
            for (int edit = 0; edit < edits; ++edit) copy = damaged(std::move(copy), random);
            expectSameReading(copy, "day " + std::to_string(day) + ", round " + std::to_string(round));
        }
    }
}

// A block whose fence was shortened by hand to one of its own lines: the stated length still
// points at the real closing fence, but the block ends at the line before it.
TEST(ReaderDifferential, ABlockClosedEarlyByItsOwnLineIsRefusedLikeThePlainReading) {
    const InputRecord record = testing::recordWith({TextRun{"before\n```\nafter", TextOrigin::input}});
    std::string file = RecordExport::markdown({record}, std::nullopt);
    for (size_t at = file.find("````"); at != std::string::npos; at = file.find("````", at)) file.erase(at, 1);
    const auto quick = RecordExport::records(file);
    ASSERT_FALSE(quick.hasValue());
    EXPECT_NE(quick.error().message.find("正文长度与记录不符"), std::string::npos) << quick.error().message;
    expectSameReading(file, "shortened fence");
}

// Reference times as a hand edit may write them: every decimal reads as from_chars reads it.
TEST(ReaderDifferential, ReferenceTimesReadAsFromChars) {
    std::mt19937_64 random(7);
    const std::string written = RecordExport::markdown({testing::exampleRecord()}, std::nullopt);
    const std::string original = "\"736237407.5\"";
    ASSERT_NE(written.find(original), std::string::npos);
    std::vector<std::string> texts = {"9007199254740992.0", "9007199254740993.0", "900719925474099.3",
                                      "900719925474099.25", "0.1", "00.5", "1.", ".5", "1.2.3",
                                      "+12.5", "-12.5", "1e3", "12", "738893017.6546226", "0.0000000000000001"};
    for (int round = 0; round < 20'000; ++round) {
        const int digits = 1 + static_cast<int>(random() % 17);
        std::string text;
        for (int i = 0; i < digits; ++i) text += static_cast<char>('0' + random() % 10);
        text.insert(random() % (text.size() + 1), ".");
        texts.push_back(text);
    }
    for (const std::string& text : texts) {
        std::string file = written;
        file.replace(file.find(original), original.size(), "\"" + text + "\"");
        const auto read = RecordExport::records(file);
        std::string_view number = text;
        if (number.size() > 1 && number[0] == '+' && number[1] != '-') number.remove_prefix(1);
        double expected = 0;
        const auto result = std::from_chars(number.data(), number.data() + number.size(), expected);
        const bool valid = !number.empty() && result.ec == std::errc() && result.ptr == number.data() + number.size();
        ASSERT_EQ(read.hasValue(), valid) << text;
        if (valid) {
            EXPECT_EQ(read->front().startedAt, expected) << text;
        }
    }
}

}  // namespace
}  // namespace brantle
