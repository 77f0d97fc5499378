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
    };
    const std::vector<Case> cases = {
        {"unchanged", earlier},
        {"last record edited", {earlier[0], earlier[1], earlier[2], recordAt(240, "四五")}},
        {"record added at the end", {earlier[0], earlier[1], earlier[2], earlier[3], recordAt(300, "five")}},
        {"record added in the middle", {earlier[0], recordAt(90, "between"), earlier[1], earlier[2], earlier[3]}},
        {"records removed", {earlier[1], earlier[3]}},
        {"a record moved to the front", {recordAt(30, "three `code`"), earlier[0], earlier[1], earlier[3]}},
        {"all new", {recordAt(10, "a"), recordAt(20, "b")}},
        {"none left", {}},
    };
    const RenderedDay previous = RenderedDay::render(earlier, kTitle);
    ASSERT_EQ(previous.text(), fromScratch(earlier));
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(RenderedDay::render(test.records, kTitle, &previous).text(), fromScratch(test.records));
        // A rendering made from a rendering made from another still holds.
        const RenderedDay once = RenderedDay::render(test.records, kTitle, &previous);
        Items back = earlier;
        EXPECT_EQ(RenderedDay::render(back, kTitle, &once).text(), fromScratch(back));
    }
}

}  // namespace
}  // namespace brantle
