#include "ControllerTestSupport.h"
#include "Platform/Controller/RetentionRule.h"
#include "Platform/Store/RecordStore.h"

namespace brantle {
namespace {

using testing::ControllerTest;
using testing::kControllerStart;

constexpr double kHour = 3600;
constexpr double kDay = 24 * kHour;

// A final record started at the instant, made in the zone (its day is that zone's day).
InputRecord recordMadeIn(const std::string& zone, Instant startedAt, const std::string& text = "x") {
    return InputRecord::make(Uuid::random(), startedAt, std::nullopt, std::nullopt, zone,
                             AppIdentity{"Editor", "x.editor"}, {TextRun{text, TextOrigin::input}}, true);
}

TEST(RetentionRule, ADayGoesOnceItEndedInItsOwnZoneLongEnoughAgo) {
    // Thirty days before 2024-05-31 12:00 UTC is 2024-05-01 12:00 UTC.
    const Instant now = kControllerStart + 30 * kDay;
    const Instant mayFirst = kControllerStart - 12 * kHour;  // 2024-05-01 00:00 UTC
    struct Case {
        const char* what;
        std::vector<InputRecord> records;
        int keepDays;
        std::vector<ExpiredDay> expired;
    };
    const std::vector<Case> cases = {
        {"UTC, ended before the limit", {recordMadeIn("UTC", mayFirst - kHour), recordMadeIn("UTC", mayFirst - 2 * kHour)}, 30,
         {{"2024-04-30", 2}}},
        {"UTC, the day the limit falls on", {recordMadeIn("UTC", mayFirst + 0.5 * kHour)}, 30, {}},
        {"Kiritimati (UTC+14): 1 May ended at 10:00 UTC", {recordMadeIn("Pacific/Kiritimati", mayFirst + 9 * kHour)}, 30,
         {{"2024-05-01", 1}}},
        {"Tokyo (UTC+9): 1 May ended at 15:00 UTC", {recordMadeIn("Asia/Tokyo", mayFirst + 14 * kHour)}, 30, {}},
        {"Los Angeles (UTC-7): 30 April ended at 07:00 UTC on 1 May", {recordMadeIn("America/Los_Angeles", mayFirst + 6 * kHour)},
         30, {{"2024-04-30", 1}}},
        {"a day made in two zones goes when it ended in both",
         {recordMadeIn("Pacific/Kiritimati", mayFirst + 9 * kHour), recordMadeIn("Asia/Tokyo", mayFirst + 14 * kHour)}, 30, {}},
        {"kept for ever", {recordMadeIn("UTC", mayFirst - 300 * kDay)}, kKeepForever, {}},
        {"a year", {recordMadeIn("UTC", mayFirst - 335 * kDay), recordMadeIn("UTC", mayFirst - 336 * kDay)}, 365,
         {{"2023-05-31", 1}}},  // 2023-06-01 12:00 is 365 days before: 2024 has 29 February
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RetentionPlan plan = expiredDays(RecordList(c.records), c.keepDays, now);
        EXPECT_EQ(plan.days, c.expired);
        size_t count = 0;
        for (const ExpiredDay& day : c.expired) count += day.recordCount;
        EXPECT_EQ(plan.recordCount(), count);
        for (const InputRecord& record : c.records) {
            const bool expired = std::any_of(c.expired.begin(), c.expired.end(),
                                             [&](const ExpiredDay& day) { return day.day == record.day; });
            EXPECT_EQ(plan.ids.contains(record.id), expired) << record.day;
        }
    }
    EXPECT_EQ(describeRetentionPlan(expiredDays(RecordList(cases[0].records), 30, now)), "1 天的 2 条记录");
}

// A journal around 30 days before the fixture's start (2024-05-01 12:00 UTC): two records on
// 30 March, one on 31 March made in Tokyo (ended 15:00 UTC that day), one on 1 April and one on
// 15 April, and a daily file of 1 March that cannot be read.
class RetentionTest : public ControllerTest {
protected:
    RetentionTest() {
        const Instant april1 = kControllerStart - 30 * kDay - 12 * kHour;
        auto store = RecordStore::open(dataDirectory);
        if (!store) throw std::runtime_error(store.error().message);
        std::vector<RecordMutation> journal;
        for (const InputRecord& record :
             {recordMadeIn("UTC", april1 - 2 * kDay + kHour), recordMadeIn("UTC", april1 - 2 * kDay + 2 * kHour),
              recordMadeIn("Asia/Tokyo", april1 - kDay + 14 * kHour), recordMadeIn("UTC", april1 + 10 * kHour),
              recordMadeIn("UTC", april1 + 14 * kDay)}) {
            journal.push_back(RecordMutation::upsert(record));
        }
        if (!store->apply(journal)) throw std::runtime_error("cannot write the journal");
        testing::writeFile(dayFile("2024-03-01"), "not a daily file\n");
    }

    std::vector<std::string> daysOnDisk() const {
        std::vector<std::string> days;
        for (const auto& entry : std::filesystem::directory_iterator(dataDirectory / "Daily")) {
            days.push_back(entry.path().stem().string());
        }
        std::sort(days.begin(), days.end());
        return days;
    }
};

TEST_F(RetentionTest, ChoosingALimitRemovesTheOlderDaysButNeverAnUnreadableOne) {
    RecorderController& c = started();
    EXPECT_EQ(c.retentionDays(), kKeepForever);
    EXPECT_EQ(daysOnDisk(), (std::vector<std::string>{"2024-03-01", "2024-03-30", "2024-03-31", "2024-04-01", "2024-04-15"}));

    const RetentionPlan plan = c.retentionPlan(30);
    EXPECT_EQ(plan.days, (std::vector<ExpiredDay>{{"2024-03-30", 2}, {"2024-03-31", 1}}));
    EXPECT_TRUE(c.retentionPlan(90).empty());
    c.setRetentionDays(30);
    settle();
    EXPECT_EQ(desktop.data["retentionDays"], "30");
    EXPECT_EQ(daysOnDisk(), (std::vector<std::string>{"2024-03-01", "2024-04-01", "2024-04-15"}));
    EXPECT_EQ(c.records().size(), 2u);
    EXPECT_EQ(c.unreadableFiles(), std::vector<std::string>{"2024-03-01.md"});
    EXPECT_EQ(testing::readFile(dayFile("2024-03-01")), "not a daily file\n");
    EXPECT_TRUE(c.isRecording());
}

TEST_F(RetentionTest, TheLimitAppliesAtStartAndOnceADayWhileRunning) {
    desktop.data["retentionDays"] = "30";
    RecorderController& c = started();
    EXPECT_EQ(c.retentionDays(), 30);
    EXPECT_EQ(daysOnDisk(), (std::vector<std::string>{"2024-03-01", "2024-04-01", "2024-04-15"}));

    // A day later, 1 April is more than thirty days old too.
    type(u"today");
    loop.advanceBy(kDay - 1);
    EXPECT_EQ(daysOnDisk(), (std::vector<std::string>{"2024-03-01", "2024-04-01", "2024-04-15", "2024-05-01"}));
    loop.advanceBy(1);
    EXPECT_EQ(daysOnDisk(), (std::vector<std::string>{"2024-03-01", "2024-04-15", "2024-05-01"}));
    EXPECT_EQ(recordsOnDisk("2024-05-01").at(0).text(), "today");
}

TEST_F(RetentionTest, AStoredLimitThatIsNotAWholeNumberOfDaysKeepsEverything) {
    for (const char* stored : {"", "thirty", "-30", "30 days", "1e9"}) {
        SCOPED_TRACE(stored);
        controller.reset();
        desktop.data["retentionDays"] = stored;
        RecorderController& c = started();
        EXPECT_EQ(c.retentionDays(), kKeepForever);
        EXPECT_EQ(daysOnDisk().size(), 5u);
    }
}

TEST_F(RetentionTest, DemoAndValidationRunsNeverApplyTheUsersLimit) {
    desktop.data["retentionDays"] = "30";
    const std::string elsewhere = (folder.path() / "validation").string();
    for (std::vector<std::string> arguments :
         {std::vector<std::string>{"--demo"},
          std::vector<std::string>{"--validation-target", "org.gnome.TextEditor", "--data-directory", elsewhere}}) {
        SCOPED_TRACE(arguments.front());
        controller.reset();
        RecorderController& c = started(arguments);
        EXPECT_EQ(c.retentionDays(), kKeepForever);
        c.setRetentionDays(90);
        settle();
        EXPECT_EQ(desktop.data["retentionDays"], "30");
        EXPECT_EQ(daysOnDisk().size(), 5u);
    }
}

}  // namespace
}  // namespace brantle
