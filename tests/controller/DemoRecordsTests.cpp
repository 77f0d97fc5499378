#include <gtest/gtest.h>

#include <map>

#include "Core/TimeZones.h"
#include "Platform/Controller/DemoRecords.h"

namespace brantle {
namespace {

TEST(DemoRecords, SixtySevenRecordsOverFourteenDaysInTimeOrder) {
    const Instant now = 736257600.0 + 3 * 3600;  // 2024-05-01 23:00 in Shanghai
    const std::vector<InputRecord> records = demoRecords(now, "Asia/Shanghai");
    ASSERT_EQ(records.size(), 67u);

    std::map<std::string, std::vector<std::string>> timesByDay;
    for (const InputRecord& record : records) {
        timesByDay[record.day].push_back(formatInstant(record.startedAt, "HH:mm", "Asia/Shanghai"));
        EXPECT_TRUE(record.isFinal);
        ASSERT_EQ(record.runs.size(), 1u);
        EXPECT_EQ(record.runs[0].origin, record.app.name == "WPS 笔记" ? TextOrigin::paste : TextOrigin::input);
        EXPECT_EQ(record.timeZoneID, "Asia/Shanghai");
        EXPECT_EQ(record.updatedAt, record.startedAt);
    }
    ASSERT_EQ(timesByDay.size(), 14u);
    EXPECT_EQ(timesByDay.rbegin()->first, "2024-05-01");
    EXPECT_EQ(timesByDay.begin()->first, "2024-04-18");
    EXPECT_EQ(timesByDay["2024-05-01"],
              (std::vector<std::string>{"08:05", "09:18", "10:02", "11:33", "14:08", "16:15", "17:26", "19:42"}));
    EXPECT_EQ(timesByDay["2024-04-30"], (std::vector<std::string>{"08:05", "09:18", "10:02", "11:33", "14:08"}));
    EXPECT_EQ(timesByDay["2024-04-18"], (std::vector<std::string>{"08:05", "09:18"}));
    EXPECT_TRUE(std::is_sorted(records.begin(), records.end(),
                               [](const InputRecord& a, const InputRecord& b) { return a.startedAt < b.startedAt; }));
    EXPECT_NE(demoRecords(now, "Asia/Shanghai")[0].id, records[0].id);
}

}  // namespace
}  // namespace brantle
