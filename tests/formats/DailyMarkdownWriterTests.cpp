/*
 * Checks the bytes that RecordExport writes for a day: first whole files against the fixtures,
 * then the pieces they are made of, namely code blocks, escaped inline text, times as decimal text
 * and the metadata in the markers. Most tests are tables of an input and its exact output. For
 * whole records, linesFrom cuts the few lines of interest out of the file. The heading times are
 * instead compared with formatInstant over many generated instants, through a single formatter
 * that keeps its state between calls.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

#include "Core/MarkdownHeadingTime.h"
#include "Core/RecordExport.h"
#include "Core/TimeZones.h"
#include "FormatTestSupport.h"

namespace brantle {
namespace {

using testing::exampleRecord;
using testing::readFixture;
using testing::recordWith;

TEST(DailyMarkdownWriter, ReproducesTheExampleFile) {
    EXPECT_EQ(RecordExport::markdown({exampleRecord()}, "输入记录 · 2024-05-01"),
              readFixture("daily-example.md"));
}

// A title is made safe like other inline text: in "a\n#b" the line break becomes a space and the
// sign is escaped, so it stays one heading line.
TEST(DailyMarkdownWriter, DayWithoutRecords) {
    EXPECT_EQ(RecordExport::markdown({}, "输入记录 · 2024-05-01"), readFixture("daily-empty.md"));
    EXPECT_EQ(RecordExport::markdown({}), "# 输入记录\n\n暂无记录。\n");
    EXPECT_EQ(RecordExport::markdown({}, "a\n#b"), "# a \\#b\n\n暂无记录。\n");
}

// A fence has at least three backticks, and one more than the longest row in the text: five in a
// row need six. The line feed before the closing fence is added even to a text that ends in one or
// is empty, so the reader can take off exactly one. Carriage returns stay as they are.
TEST(DailyMarkdownWriter, CodeBlockFenceIsLongerThanAnyBacktickRun) {
    struct Case {
        std::string text;
        std::string block;
    };
    const std::vector<Case> cases = {
        {"", "```text\n\n```\n\n"},
        {"a\n", "```text\na\n\n```\n\n"},
        {"``", "```text\n``\n```\n\n"},
        {"```", "````text\n```\n````\n\n"},
        {"a\n```\nb", "````text\na\n```\nb\n````\n\n"},
        {"x`````y ``` z", "``````text\nx`````y ``` z\n``````\n\n"},
        {"<!-- zorvane-end -->", "```text\n<!-- zorvane-end -->\n```\n\n"},
        {"a\r\nb\r", "```text\na\r\nb\r\n```\n\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(RecordExport::codeBlock(c.text), c.block) << c.text;
}

// Works on characters as a reader sees them, not on bytes or code points. Each line break becomes
// one space and neighbours are not merged, so "\n\n" gives two.
TEST(DailyMarkdownWriter, InlineTextEscapesMarkupAndFlattensLineBreaks) {
    struct Case {
        std::string text;
        std::string shown;
    };
    const std::vector<Case> cases = {
        {"Editor", "Editor"},
        {"<b>#", "\\<b\\>\\#"},
        {"\\`*_{}[]<>#|!~", "\\\\\\`\\*\\_\\{\\}\\[\\]\\<\\>\\#\\|\\!\\~"},
        {"a\nb", "a b"},
        {"a\r\nb", "a b"},  // CR LF is one character, so one space
        {"a\n\nb\r\r", "a  b  "},
        {"\v\f\u0085\u2028\u2029", "     "},
        {"微信 (WeChat) - 2.0 + \"x\" & 'y'", "微信 (WeChat) - 2.0 + \"x\" & 'y'"},
        {"#\u0301", "\\#\u0301"},  // a mark joins the sign: still a character that starts with #
        // An Arabic number sign (a Prepend character) joins the next sign into one
        // character, which does not start with the sign.
        {"\u0600#\u0600\n", "\u0600#\u0600 "},
        {"👨‍👩‍👧*", "👨‍👩‍👧\\*"},
    };
    for (const Case& c : cases) EXPECT_EQ(RecordExport::inlineText(c.text), c.shown) << c.text;
}

// The text has the fewest digits that still read back as the same double, always with a decimal
// point. Doubles near 736 million lie about 0.00000012 apart, so .123456789 needs only .1234568.
TEST(DailyMarkdownWriter, ReferenceSecondsAreShortestRoundTripText) {
    struct Case {
        double seconds;
        std::string text;
    };
    const std::vector<Case> cases = {
        {736237407.5, "736237407.5"}, {736237440.0, "736237440.0"}, {0.0, "0.0"},
        {-1.25, "-1.25"},             {-3.0, "-3.0"},               {0.1, "0.1"},
        {736237443.25, "736237443.25"}, {736237407.123456789, "736237407.1234568"},
        {736000000.0, "736000000.0"}, {1e21, "1000000000000000000000.0"}, {-5e-7, "-0.0000005"},
    };
    for (const Case& c : cases) {
        const std::string text = RecordExport::referenceSecondsText(c.seconds);
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(std::stod(text), c.seconds) << text;
    }
    // Never an exponent, even at the ends of the range.
    for (const double seconds : {5e-324, -1.7976931348623157e308, 1e-7}) {
        const std::string text = RecordExport::referenceSecondsText(seconds);
        EXPECT_EQ(text.find_first_of("eE"), std::string::npos) << text;
        // strtod is used because std::stod may throw for a value as tiny as 5e-324, where strtod
        // still returns it.
        EXPECT_EQ(std::strtod(text.c_str(), nullptr), seconds) << text;
    }
}

// The lines of the file from the first line that starts with `start`, `count` lines long.
std::string linesFrom(const std::string& file, const std::string& start, size_t count) {
    size_t at = file.find("\n" + start);
    if (at == std::string::npos) return "(not found: " + start + ")";
    ++at;
    size_t end = at;
    // Searching from end + 1 steps over the line feed just found, so an empty line counts as a
    // line of its own.
    for (size_t i = 0; i < count && end != std::string::npos; ++i) end = file.find('\n', end + 1);
    return file.substr(at, end - at);
}

TEST(DailyMarkdownWriter, ReadableLinesOfUnusualRecords) {
    struct Case {
        const char* what;
        InputRecord record;
        std::string start;
        size_t count;
        std::string lines;
    };
    // An unknown zone is shown with the time in UTC and a Z, but its name is kept in the details.
    // One instant therefore reads 14:23:27 +08:00, 06:23:27 Z or 02:23:27 -04:00, with the half
    // second dropped. The utf8Count is in bytes: three emoji of four bytes each give 12.
    const std::vector<Case> cases = {
        {"empty run", recordWith({{"", TextOrigin::input}}), "<!-- zorvane-run", 6,
         "<!-- zorvane-run {\"origin\":\"input\",\"utf8Count\":0} -->\n输入：\n\n```text\n\n```"},
        {"text ending in a line feed", recordWith({{"ab\n", TextOrigin::unconfirmed}}),
         "<!-- zorvane-run", 7,
         "<!-- zorvane-run {\"origin\":\"unconfirmed\",\"utf8Count\":3} -->\n来源未确认：\n\n"
         "```text\nab\n\n```"},
        {"emoji beyond the BMP count bytes", recordWith({{"😀😀😀", TextOrigin::paste}}),
         "<!-- zorvane-run", 1, "<!-- zorvane-run {\"origin\":\"paste\",\"utf8Count\":12} -->"},
        {"markup in the name", recordWith({}, 736237407.5, {"<b>#", "x&y"}), "## ", 4,
         "## 2024-05-01 14:23:27 +08:00 · \\<b\\>\\#\n\n应用：\\<b\\>\\#（x&y）  \n"
         "时区：Asia/Shanghai  "},
        {"line break in the name", recordWith({}, 736237407.5, {"a\nb", "x"}), "## ", 3,
         "## 2024-05-01 14:23:27 +08:00 · a b\n\n应用：a b（x）  "},
        {"unknown zone", recordWith({}, 736237407.5, {"E", "x"}, "Mars/Olympus"), "## ", 4,
         "## 2024-05-01 06:23:27 Z · E\n\n应用：E（x）  \n时区：Mars/Olympus  "},
        {"zone west of UTC", recordWith({}, 736237407.5, {"E", "x"}, "America/New_York"), "## ",
         1, "## 2024-05-01 02:23:27 -04:00 · E"},
        {"no runs", recordWith({}), "记录日期：", 3, "记录日期：2024-05-01\n\n<!-- zorvane-end -->"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(linesFrom(RecordExport::markdown({c.record}), c.start, c.count), c.lines)
            << c.what;
    }
}

TEST(DailyMarkdownWriter, MetadataEscapesAngleBracketsAndAmpersands) {
    const InputRecord record = recordWith({}, 736237407.5, {"<b>#\n", "a/b&c"});
    const std::string file = RecordExport::markdown({record});
    EXPECT_NE(file.find(R"({"app":{"bundleID":"a/b\u0026c","name":"\u003Cb\u003E#\n"},)"),
              std::string::npos)
        << file;
}

TEST(DailyMarkdownWriter, RecordsInStartOrderKeepingTiesInInputOrder) {
    InputRecord late = recordWith({{"RUN-LATE", TextOrigin::input}}, 200);
    InputRecord tieA = recordWith({{"RUN-TIE-A", TextOrigin::input}}, 100);
    InputRecord tieB = recordWith({{"RUN-TIE-B", TextOrigin::input}}, 100);
    const std::string file = RecordExport::markdown({late, tieA, tieB});
    const size_t a = file.find("RUN-TIE-A");
    const size_t b = file.find("RUN-TIE-B");
    const size_t l = file.find("RUN-LATE");
    EXPECT_LT(a, b);
    EXPECT_LT(b, l);
}

// The heading time takes a shortcut for records on a day already formatted; it must give
// exactly what ICU gives for each time on its own.
TEST(DailyMarkdownWriter, HeadingTimesMatchICUFormatting) {
    // The last two are an unknown zone and an empty name, which must also match.
    const std::vector<std::string> zones = {
        "Asia/Shanghai", "America/New_York", "Europe/London", "Australia/Lord_Howe",
        "Asia/Kathmandu", "Pacific/Chatham", "UTC", "Mars/Olympus", ""};
    // The fixed seed gives the same times on each run, so a failure can be repeated.
    std::mt19937_64 random(7);
    std::vector<std::pair<Instant, std::string>> times;
    for (const std::string& zone : zones) {
        // Around DST changes of 2024, midnights, whole and fractional seconds, and the local
        // mean time of the nineteenth century (offsets with seconds).
        for (Instant base : {731145600.0, 752457600.0, 736214400.0, -3187296000.0, -978307200.0}) {
            for (int i = 0; i < 400; ++i) {
                const double step = std::uniform_real_distribution<double>(0, 900)(random);
                // `base` moves on by up to 15 minutes a step, so 400 steps pass through about two
                // days and cross midnight on the way.
                base += (i % 7 == 0) ? std::floor(step) : step;
                // The double next to a whole second on the side of zero: for a positive time just
                // before it, where rounding up would show the wrong second.
                if (i % 13 == 0) base = std::nextafter(std::ceil(base), 0.0);
                times.emplace_back(base, zone);
            }
        }
    }
    std::shuffle(times.begin(), times.begin() + 300, random);  // some zone switching too
    // One object for all times, because the shortcut depends on what it kept from the call before;
    // a new one for each time would not exercise it.
    MarkdownHeadingTime heading;
    for (const auto& [instant, zone] : times) {
        // Starts empty for each time, since append() adds to what is already there.
        std::string shown;
        heading.append(shown, instant, zone);
        ASSERT_EQ(shown, formatInstant(instant, MarkdownHeadingTime::kPattern, zone))
            << std::to_string(instant) << " in " << zone;
    }
}

}  // namespace
}  // namespace brantle
