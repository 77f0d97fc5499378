/*
 * Feeds daily Markdown text to RecordExport::records and checks either the records it returns or
 * the exact message, with its line number, of its refusal. Most inputs start as the example file,
 * which Lines splits, changes and joins again; its helpers return the object itself, so edits
 * chain and each one sees the line numbers left by the one before. Edits that leave the data
 * intact must still give exampleRecord(). The last tests read back what RecordExport::markdown
 * writes, to check the order of records and text that imitates the format.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "Core/RecordExport.h"
#include "FormatTestSupport.h"

namespace brantle {
namespace {

using testing::exampleRecord;
using testing::readFixture;

// The example file as lines (split at line feeds; the file's last line is empty), with
// helpers that damage or stretch it. Line numbers are 1-based, as in the messages.
struct Lines {
    std::vector<std::string> lines;

    static Lines example() { return of(readFixture("daily-example.md")); }
    // A text with n line feeds gives n + 1 lines: "a\nb\n" becomes "a", "b" and an empty one, and
    // an empty text becomes one empty line. text() therefore gives back exactly the same bytes.
    static Lines of(const std::string& text) {
        Lines result;
        size_t start = 0;
        while (true) {
            const size_t end = text.find('\n', start);
            // At the last line `end` is npos, and the huge length simply takes the rest of the
            // text.
            result.lines.push_back(text.substr(start, end - start));
            if (end == std::string::npos) break;
            start = end + 1;
        }
        return result;
    }
    Lines& replace(size_t number, std::string line) {
        lines.at(number - 1) = std::move(line);
        return *this;
    }
    // The new line gets the number `before`, and the old line of that number and all below it move
    // down by one. Several inserts in one chain must go from the bottom up if they are to use the
    // numbers of the example file.
    Lines& insert(size_t before, std::string line) {
        lines.insert(lines.begin() + static_cast<long>(before - 1), std::move(line));
        return *this;
    }
    // Takes the numbers as they are before the call and erases from the highest down, since an
    // erase shifts only the lines below it: {2, 5, 9} goes as 9, 5, 2. The numbers must be
    // distinct, as a repeated one would erase the next line too.
    Lines& remove(std::vector<size_t> numbers) {
        std::sort(numbers.rbegin(), numbers.rend());
        for (size_t number : numbers) lines.erase(lines.begin() + static_cast<long>(number - 1));
        return *this;
    }
    Lines& truncate(size_t count) {
        lines.resize(count);
        return *this;
    }
    // Changes only the first match in the line. A text that is not found fails the test by name,
    // because the case would otherwise run on an undamaged line.
    Lines& edit(size_t number, const std::string& from, const std::string& to) {
        std::string& line = lines.at(number - 1);
        const size_t at = line.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos) line.replace(at, from.size(), to);
        return *this;
    }
    // Puts line feeds between lines and none after the last; a file that ends in one has an empty
    // last line.
    std::string text() const {
        std::string out;
        for (size_t i = 0; i < lines.size(); ++i) out += (i ? "\n" : "") + lines[i];
        return out;
    }
};

// Example file lines: 3 record marker, 4 heading, 6-8 details, 10 run marker, 11 label,
// 13 fence, 14-15 text, 16 closing fence, 18 run marker, 19 label, 21-23 block,
// 25 end marker, 26 and 27 empty (27 lines).
TEST(DailyMarkdownReader, ReadsTheExampleFile) {
    const auto records = RecordExport::records(readFixture("daily-example.md"));
    ASSERT_TRUE(records) << records.error().message;
    ASSERT_EQ(records->size(), 1u);
    EXPECT_EQ(records->front(), exampleRecord());
    // The line feed before the closing fence is not part of the text. "Hi," is 3 bytes, the line
    // feed 1 and "see below" 9, which makes the 13 that the run marker records.
    EXPECT_EQ(records->front().runs[0].text, "Hi,\nsee below");
}

TEST(DailyMarkdownReader, EmptyDays) {
    // The empty line after the title may be missing or repeated, and the file may end without a
    // line feed.
    for (const std::string text : {"# t\n\n暂无记录。\n", "# t\n暂无记录。", "# t\n\n\n暂无记录。\n\n\n\n"}) {
        const auto records = RecordExport::records(text);
        ASSERT_TRUE(records) << records.error().message;
        EXPECT_TRUE(records->empty());
    }
}

TEST(DailyMarkdownReader, RefusesDamagedFilesNamingTheLine) {
    const std::string example = readFixture("daily-example.md");
    const std::string crlf = [&] {
        std::string out;
        for (char c : example) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
        return out;
    }();
    // A valid marker in itself; it is refused only because it stands where a record must begin.
    const std::string runMarkerInput = R"(<!-- zorvane-run {"origin":"input","utf8Count":13} -->)";
    // The message is compared whole, so a case fixes both the reason and the line at which the
    // reader stops, which is not always the line that was damaged.
    struct Case {
        const char* what;
        std::string text;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"empty file", "", "第 1 行：无法识别每日记录的 Markdown 文件格式。"},
        {"one empty line", "\n", "第 1 行：无法识别每日记录的 Markdown 文件格式。"},
        {"title without space", "#title\n\n暂无记录。\n", "第 1 行：无法识别每日记录的 Markdown 文件格式。"},
        {"title alone", "# t", "第 2 行：缺少记录内容或空记录标记。"},
        {"title and a line feed", "# t\n", "第 3 行：缺少记录内容或空记录标记。"},
        {"title and empty lines", "# t\n\n\n", "第 5 行：缺少记录内容或空记录标记。"},
        {"word after the empty day", "# t\n\n暂无记录。\n\nstray\n", "第 5 行：空记录后存在无法识别的内容。"},
        {"space after the empty day", "# t\n\n暂无记录。 \n", "第 3 行：找不到完整的记录标记。请保留原文件，恢复后再继续记录。"},
        {"CR LF line ends", crlf, "第 2 行：找不到完整的记录标记。请保留原文件，恢复后再继续记录。"},
        {"space after the marker end", Lines::example().edit(3, " -->", " --> ").text(),
         "第 3 行：找不到完整的记录标记。请保留原文件，恢复后再继续记录。"},
        {"marker without JSON", Lines::example().replace(10, "<!-- zorvane-run -->").text(),
         "第 10 行：记录元数据无法解析。"},
        {"no runCount", Lines::example().edit(3, R"("runCount":2,)", "").text(),
         "第 3 行：记录元数据无法解析。"},
        {"time as a number", Lines::example().edit(3, R"("736237407.5")", "736237407.5").text(),
         "第 3 行：记录元数据无法解析。"},
        {"malformed id", Lines::example().edit(3, "6B8E1C2A-", "6B8E1C2A").text(),
         "第 3 行：记录元数据无法解析。"},
        {"unknown origin", Lines::example().edit(10, "input", "typed").text(),
         "第 10 行：记录元数据无法解析。"},
        {"text after the JSON", Lines::example().edit(10, "13}", "13} x").text(),
         "第 10 行：记录元数据无法解析。"},
        {"schema version 2", Lines::example().edit(3, R"("schemaVersion":1)", R"("schemaVersion":2)").text(),
         "第 3 行：记录版本或时间无效。"},
        {"negative run count", Lines::example().edit(3, R"("runCount":2)", R"("runCount":-1)").text(),
         "第 3 行：记录版本或时间无效。"},
        {"time that is no number", Lines::example().edit(3, "736237443.25", "soon").text(),
         "第 3 行：记录版本或时间无效。"},
        {"infinite time", Lines::example().edit(3, "736237407.5", "inf").text(),
         "第 3 行：记录版本或时间无效。"},
        {"time beyond a double", Lines::example().edit(3, "736237407.5", "1e400").text(),
         "第 3 行：记录版本或时间无效。"},
        {"time with a space", Lines::example().edit(3, "736237407.5", " 736237407.5").text(),
         "第 3 行：记录版本或时间无效。"},
        {"file ends after the marker", Lines::example().truncate(3).text(), "第 4 行：记录意外结束。"},
        {"empty line before the heading", Lines::example().insert(4, "").text(), "第 4 行：缺少记录标题。"},
        {"heading without space", Lines::example().edit(4, "## ", "##").text(), "第 4 行：缺少记录标题。"},
        {"app line renamed", Lines::example().edit(6, "应用：", "App:").text(),
         "第 6 行：缺少应用、时区或日期信息。"},
        {"empty line between details", Lines::example().insert(7, "").text(),
         "第 7 行：缺少应用、时区或日期信息。"},
        {"file ends in the details", Lines::example().truncate(7).text(), "第 8 行：记录意外结束。"},
        {"label of another origin", Lines::example().replace(11, "**粘贴：**").text(),
         "第 11 行：文本来源标记不一致。"},
        {"empty line before the label", Lines::example().insert(11, "").text(),
         "第 11 行：文本来源标记不一致。"},
        {"file ends after a run marker", Lines::example().truncate(10).text(), "第 11 行：记录意外结束。"},
        {"file ends before a fence", Lines::example().truncate(12).text(), "第 13 行：记录意外结束。"},
        {"fence of another language", Lines::example().replace(13, "```txt").text(),
         "第 13 行：缺少文本代码围栏。"},
        {"fence of two backticks", Lines::example().replace(13, "``text").text(),
         "第 13 行：文本代码围栏无效。"},
        {"fence of tildes", Lines::example().replace(13, "~~~text").text(),
         "第 13 行：文本代码围栏无效。"},
        {"indented fence", Lines::example().replace(13, " ```text").text(),
         "第 13 行：文本代码围栏无效。"},
        {"closing fence shorter than the opening one", Lines::example().replace(13, "````text").text(),
         "第 28 行：文本代码围栏未闭合。"},
        {"last block lost its end", Lines::example().truncate(23).replace(23, "").text(),
         "第 24 行：文本代码围栏未闭合。"},
        {"file ends after an opening fence", Lines::example().truncate(13).text(),
         "第 14 行：文本代码围栏未闭合。"},
        {"a character removed from the text", Lines::example().edit(15, "below", "belw").text(),
         "第 16 行：正文长度与记录不符，文件可能被修改或截断。"},
        {"recorded length changed", Lines::example().edit(10, "13", "12").text(),
         "第 16 行：正文长度与记录不符，文件可能被修改或截断。"},
        {"empty line added inside the block", Lines::example().insert(16, "").text(),
         "第 17 行：正文长度与记录不符，文件可能被修改或截断。"},
        {"more runs announced than present", Lines::example().edit(3, R"("runCount":2)", R"("runCount":3)").text(),
         "第 25 行：找不到完整的记录标记。请保留原文件，恢复后再继续记录。"},
        {"fewer runs announced than present", Lines::example().edit(3, R"("runCount":2)", R"("runCount":1)").text(),
         "第 18 行：记录结束标记缺失。"},
        {"end marker changed", Lines::example().replace(25, "<!-- zorvane-end --> ").text(),
         "第 25 行：记录结束标记缺失。"},
        {"file ends before the end marker", Lines::example().truncate(24).text(), "第 25 行：记录意外结束。"},
        {"word after the last record", Lines::example().replace(26, "stray").text(),
         "第 26 行：找不到完整的记录标记。请保留原文件，恢复后再继续记录。"},
        {"run marker where a record marker belongs", Lines::example().replace(27, runMarkerInput).text(),
         "第 27 行：找不到完整的记录标记。请保留原文件，恢复后再继续记录。"},
        {"second record damaged", Lines::example().replace(27, Lines::example().lines[2]).text(),
         "第 28 行：记录意外结束。"},
    };
    for (const Case& c : cases) {
        const auto records = RecordExport::records(c.text);
        // Has to stop the test, as there is no error to read when the text was accepted. A wrong
        // message below lets the remaining cases run.
        ASSERT_FALSE(records) << c.what;
        EXPECT_EQ(records.error().message, c.message) << c.what;
    }
}

// What the record holds comes from the markers and the code blocks. The title, the heading and the
// details are for people: they need their opening signs or labels, but what follows those may
// change.
TEST(DailyMarkdownReader, ToleratesEditsThatKeepTheData) {
    struct Case {
        const char* what;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"empty lines where they may be",
         Lines::example()
             .insert(25, "").insert(24, "")          // before the end marker
             .insert(18, "").insert(17, "")          // between runs
             .insert(13, "").insert(12, "")          // between label and fence
             .insert(9, "").insert(6, "").insert(5, "")  // around the details
             .insert(2, "")                              // after the title
             .text()},
        {"no empty lines where they may be left out",
         Lines::example().remove({2, 5, 9, 12, 17, 20, 24, 26, 27}).text()},
        {"fences lengthened by an editor",
         Lines::example().replace(13, "`````text").replace(16, "`````").text()},
        {"readable lines rewritten",
         Lines::example()
             .replace(1, "# something else")
             .replace(4, "## 2030-01-01 · other")
             .replace(6, "应用：?").replace(7, "时区：").replace(8, "记录日期：x")
             .text()},
        {"JSON spaced, reordered, escaped, with unknown members and a lower-case id",
         Lines::example()
             .replace(3, R"(<!-- zorvane-record { "schemaVersion" : 1, "runCount":2, "extra":{"a":[1,2.5e3,{"b":null}],"c":"-->"},)"
                         R"( "id":"6b8e1c2a-0d4f-4e5b-9a7c-1f2e3d4c5b6a", "isFinal":true, "day":"2024-05-01",)"
                         R"( "app":{"name":"\u0045ditor","bundleID":"x.editor","icon":false},)"
                         R"( "startedAtReferenceSeconds":"7362374075e-1", "timeZoneID":"Asia\/Shanghai",)"
                         R"( "updatedAtReferenceSeconds":"736237443.250"}  -->)")
             .replace(10, R"(<!-- zorvane-run {"utf8Count":13.0,"origin":"input","note":"x"} -->)")
             .text()},
    };
    for (const Case& c : cases) {
        const auto records = RecordExport::records(c.text);
        ASSERT_TRUE(records) << c.what << ": " << records.error().message;
        ASSERT_EQ(records->size(), 1u) << c.what;
        EXPECT_EQ(records->front(), exampleRecord()) << c.what;
    }
}

// `late` and `tie` start at the same time, and the file has them in that order before `early`. The
// result must move `early` to the front and leave the other two as they stood.
TEST(DailyMarkdownReader, ReturnsRecordsInTimeOrder) {
    InputRecord late = testing::recordWith({{"late", TextOrigin::input}}, 900);
    InputRecord early = testing::recordWith({}, 100);
    InputRecord tie = testing::recordWith({{"tie", TextOrigin::paste}}, 900);
    // Written in the wrong order by hand: the writer itself sorts.
    const std::string file = RecordExport::markdown({late}) +
                             RecordExport::markdown({tie}).substr(std::string("# 输入记录\n\n").size()) +
                             RecordExport::markdown({early}).substr(std::string("# 输入记录\n\n").size());
    const auto records = RecordExport::records(file);
    ASSERT_TRUE(records) << records.error().message;
    EXPECT_EQ(*records, (std::vector<InputRecord>{early, late, tie}));
}

// The longest row of backticks in the text has four, so its fence needs five, and no line within
// can close the block. The text also ends in a line feed, which must survive next to the one that
// the writer puts before the closing fence.
TEST(DailyMarkdownReader, TextThatLooksLikeTheFormatStaysText) {
    const std::string tricky =
        "<!-- zorvane-end -->\n```\n````text\n<!-- zorvane-run {\"origin\":\"input\",\"utf8Count\":1} -->\n"
        "输入：\n## x\n暂无记录。\n";
    const InputRecord record = testing::recordWith({{tricky, TextOrigin::input}, {"`", TextOrigin::paste}});
    const auto records = RecordExport::records(RecordExport::markdown({record}));
    ASSERT_TRUE(records) << records.error().message;
    ASSERT_EQ(records->size(), 1u);
    // Compared on its own first, so that a failure shows the text rather than only two unequal
    // records.
    EXPECT_EQ(records->front().runs.at(0).text, tricky);
    EXPECT_EQ(records->front(), record);
}

}  // namespace
}  // namespace brantle
