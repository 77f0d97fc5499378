// Rendering a day again from an earlier rendering copies the parts of the records that are the
// same objects; whatever changed around them, the text is the one written from scratch.
#include <gtest/gtest.h>

#include <algorithm>

#include "Core/RecordExport.h"
#include "Platform/Store/RenderedDay.h"
#include "StoreTestSupport.h"

namespace brantle {
namespace {

using Items = RecordList::Items;
const std::string kTitle = "输入记录 · 2024-05-01";

RecordList::Item recordAt(double seconds, const std::string& text) {
    return std::make_shared<const InputRecord>(testing::recordOn("2024-05-01", seconds, text));
}

std::string fromScratch(const Items& items) {
    std::vector<InputRecord> plain;
    for (const auto& item : items) plain.push_back(*item);
    return RecordExport::markdown(plain, kTitle);
}

TEST(RenderedDay, GivesTheTextWrittenFromScratchWhateverChanged) {
    const Items earlier = {recordAt(60, "one"), recordAt(120, "two"), recordAt(180, "three `code`"),
                           recordAt(240, "四")};
    struct Case {
        const char* name;
        Items records;
        size_t sameAtStart;  // records at the start that are the earlier ones
    };
    const std::vector<Case> cases = {
        {"unchanged", earlier, 4},
        {"last record edited", {earlier[0], earlier[1], earlier[2], recordAt(240, "四五")}, 3},
        {"record added at the end", {earlier[0], earlier[1], earlier[2], earlier[3], recordAt(300, "five")}, 4},
        {"last record removed", {earlier[0], earlier[1], earlier[2]}, 3},
        {"record added in the middle", {earlier[0], recordAt(90, "between"), earlier[1], earlier[2], earlier[3]}, 1},
        {"records removed", {earlier[1], earlier[3]}, 0},
        {"a record moved to the front", {recordAt(30, "three `code`"), earlier[0], earlier[1], earlier[3]}, 0},
        {"all new", {recordAt(10, "a"), recordAt(20, "b")}, 0},
        {"none left", {}, 0},
    };
    const RenderedDay previous = RenderedDay::render(earlier, kTitle);
    ASSERT_EQ(previous.text(), fromScratch(earlier));
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        RenderedDay::Difference difference;
        const RenderedDay once = RenderedDay::renderAgain(previous, test.records, kTitle, &difference);
        const std::string expected = fromScratch(test.records);
        EXPECT_EQ(once.text(), expected);
        EXPECT_EQ(difference.sameText, expected == previous.text());
        // What it says is shared is, and the parts of the same records at the start are in it.
        ASSERT_LE(difference.sharedStart, std::min(expected.size(), previous.text().size()));
        EXPECT_EQ(expected.substr(0, difference.sharedStart), previous.text().substr(0, difference.sharedStart));
        if (test.sameAtStart > 0) {
            EXPECT_GE(difference.sharedStart, fromScratch(Items(earlier.begin(), earlier.begin() + static_cast<std::ptrdiff_t>(test.sameAtStart))).size());
        }
        // A rendering made from a rendering made from another still holds.
        EXPECT_EQ(RenderedDay::renderAgain(once, earlier, kTitle).text(), fromScratch(earlier));
        EXPECT_EQ(RenderedDay::renderAgain(RenderedDay::render(earlier, "输入记录 · 2024-05-02"), test.records, kTitle).text(),
                  expected);
    }
}

}  // namespace
}  // namespace brantle
