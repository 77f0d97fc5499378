#include <gtest/gtest.h>

#include "Core/RecordExport.h"
#include "FormatTestSupport.h"

namespace brantle {
namespace {

using testing::exampleRecord;
using testing::readFixture;
using testing::recordWith;

InputRecord sharingExampleRecord() {
    // Editor at 14:23:27 on 2024-05-01 in Asia/Shanghai, one typed run.
    return recordWith({{"Hi,", TextOrigin::input}}, 736237407.0);
}

TEST(SharingMarkdown, ReproducesTheExample) {
    EXPECT_EQ(RecordExport::sharingMarkdown({sharingExampleRecord()}),
              readFixture("sharing-example.md"));
}

TEST(SharingMarkdown, LabelsAndFences) {
    struct Case {
        const char* what;
        std::vector<TextRun> runs;
        std::string body;  // what follows the heading's empty line
    };
    const std::vector<Case> cases = {
        {"a single typed run has no label", {{"Hi,", TextOrigin::input}}, "```text\nHi,\n```\n\n"},
        {"a single pasted run keeps its label",
         {{"x", TextOrigin::paste}},
         "**粘贴：**\n\n```text\nx\n```\n\n"},
        {"typed and unconfirmed are both labelled",
         {{"a", TextOrigin::input}, {"b", TextOrigin::unconfirmed}},
         "输入：\n\n```text\na\n```\n\n来源未确认：\n\n```text\nb\n```\n\n"},
        {"typed and pasted", {{"a", TextOrigin::input}, {"b", TextOrigin::paste}},
         "输入：\n\n```text\na\n```\n\n**粘贴：**\n\n```text\nb\n```\n\n"},
        {"backticks lengthen the fence", {{"```\nx", TextOrigin::input}},
         "````text\n```\nx\n````\n\n"},
        {"no runs", {}, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RecordExport::sharingMarkdown({recordWith(c.runs, 736237407.0)}),
                  "# 输入记录\n\n## 2024-05-01 14:23 · Editor\n\n" + c.body)
            << c.what;
    }
}

TEST(SharingMarkdown, NoRecords) { EXPECT_EQ(RecordExport::sharingMarkdown({}), "# 输入记录\n\n"); }

TEST(SharingMarkdown, OrdersByInstantAndShowsEachRecordsOwnZone) {
    // 00:01 on 2024-05-02 in Tokyo comes before 23:59 on 2024-05-01 in New York.
    const InputRecord tokyo =
        recordWith({{"t", TextOrigin::input}}, 736268460.0, {"<T>", "t"}, "Asia/Tokyo");
    const InputRecord newYork =
        recordWith({{"n", TextOrigin::input}}, 736315140.0, {"N", "n"}, "America/New_York");
    const InputRecord unknown =
        recordWith({{"u", TextOrigin::input}}, 736268461.0, {"U", "u"}, "Nowhere/Else");
    EXPECT_EQ(RecordExport::sharingMarkdown({newYork, unknown, tokyo}),
              "# 输入记录\n\n"
              "## 2024-05-02 00:01 · \\<T\\>\n\n```text\nt\n```\n\n"
              "## 2024-05-01 15:01 · U\n\n```text\nu\n```\n\n"
              "## 2024-05-01 23:59 · N\n\n```text\nn\n```\n\n");
}

TEST(JSONLines, ReproducesTheExample) {
    InputRecord record = exampleRecord();
    record.startedAt = 736237407.0;
    EXPECT_EQ(RecordExport::jsonl({record}), readFixture("jsonl-example.jsonl"));
}

TEST(JSONLines, NoRecordsIsEmpty) { EXPECT_EQ(RecordExport::jsonl({}), ""); }

TEST(JSONLines, OneLinePerRecordInStartOrder) {
    InputRecord c = recordWith({{"c", TextOrigin::input}}, 300.75);
    InputRecord a = recordWith({{"a", TextOrigin::input}}, 100.25);
    InputRecord b = recordWith({{"b", TextOrigin::paste}}, 200.0, {"<x> & \"y\"/z", "b"});
    const std::string lines = RecordExport::jsonl({c, a, b});
    std::vector<std::string> split;
    for (size_t start = 0, end; (end = lines.find('\n', start)) != std::string::npos; start = end + 1) {
        split.push_back(lines.substr(start, end - start));
    }
    ASSERT_EQ(split.size(), 3u);
    EXPECT_EQ(lines.back(), '\n');
    EXPECT_NE(split[0].find(R"("text":"a")"), std::string::npos);
    EXPECT_NE(split[1].find(R"("name":"<x> & \"y\"/z")"), std::string::npos) << split[1];
    EXPECT_NE(split[2].find(R"("text":"c")"), std::string::npos);
    // Whole seconds only, and the record itself keeps its fraction.
    EXPECT_NE(split[0].find(R"("startedAt":"2001-01-01T00:01:40Z")"), std::string::npos) << split[0];
    EXPECT_EQ(a.startedAt, 100.25);
}

}  // namespace
}  // namespace brantle
