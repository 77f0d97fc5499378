#include "ControllerTestSupport.h"

namespace brantle {
namespace {

using testing::ControllerTest;

// Damages the day's file so that the store refuses to write it: a real save failure.
void damage(const std::filesystem::path& file) { testing::writeFile(file, "# damaged\n\nnot a record\n"); }

TEST_F(ControllerTest, BurstOfUpsertsIsSavedOnceAfterTheDelay) {
    RecorderController& c = started();
    type(u"a");
    loop.advanceBy(0.1);
    type(u"ab");
    loop.advanceBy(0.1);
    type(u"abc");
    loop.advanceBy(0.49);
    EXPECT_FALSE(std::filesystem::exists(dayFile("2024-05-01"))) << "nothing before 0.7 s";
    EXPECT_EQ(c.unsavedCount(), 1u) << "one pending mutation per record";
    loop.advanceBy(0.01);
    ASSERT_EQ(recordsOnDisk("2024-05-01").size(), 1u);
    EXPECT_EQ(recordsOnDisk("2024-05-01")[0].text(), "abc");
    EXPECT_EQ(c.unsavedCount(), 0u);
}

TEST_F(ControllerTest, FinalRecordIsSavedAtOnce) {
    started();
    type(u"done");
    platform.clearFocus();  // focus leaves the field: the record closes
    settle();
    ASSERT_EQ(recordsOnDisk("2024-05-01").size(), 1u);
    EXPECT_TRUE(recordsOnDisk("2024-05-01")[0].isFinal);
}

TEST_F(ControllerTest, MutationArrivingDuringASaveGoesInTheNextRound) {
    RecorderController& c = started();
    type(u"first");
    platform.clearFocus();  // a final record: its save starts now, on the worker
    // Before the worker's answer is handled, the user types in the field again.
    platform.focus("note");
    type(u"first second");
    loop.advanceBy(0.0);  // the first save returns; the loop takes what arrived meanwhile
    // No timer ran (the clock did not move), yet the new record is on disk.
    EXPECT_EQ(recordsOnDisk("2024-05-01").size(), 2u);
    EXPECT_EQ(c.unsavedCount(), 0u);
}

TEST_F(ControllerTest, SaveFailureHoldsTheTextStopsRecordingAndRetrySavesIt) {
    RecorderController& c = started();
    damage(dayFile("2024-05-01"));
    type(u"precious");
    loop.advanceBy(1.0);
    EXPECT_FALSE(c.isRecording());
    EXPECT_EQ(c.status(), "保存失败，记录已暂停");
    ASSERT_TRUE(c.lastError());
    EXPECT_EQ(c.lastError()->rfind("保存失败，已暂停记录。未保存片段暂留内存：无法读取 2024-05-01.md：", 0), 0u)
        << *c.lastError();
    EXPECT_EQ(c.unsavedCount(), 1u);
    c.clearError();  // cannot be dismissed while the failure is held
    EXPECT_TRUE(c.lastError());

    // Typing elsewhere is not recorded while held.
    type(u"precious more");
    loop.advanceBy(5.0);
    EXPECT_EQ(c.unsavedCount(), 1u);

    std::filesystem::remove(dayFile("2024-05-01"));
    c.retrySave();
    settle();
    EXPECT_FALSE(c.lastError());
    EXPECT_TRUE(c.isRecording());
    ASSERT_EQ(recordsOnDisk("2024-05-01").size(), 1u);
    EXPECT_EQ(recordsOnDisk("2024-05-01")[0].text(), "precious");
    EXPECT_EQ(c.unsavedCount(), 0u);
}

TEST_F(ControllerTest, ShutdownSavesTheOpenRecordAndStopsThePoll) {
    RecorderController& c = started();
    type(u"last words");
    EXPECT_EQ(shutdownResult(), true);
    ASSERT_EQ(recordsOnDisk("2024-05-01").size(), 1u);
    EXPECT_TRUE(recordsOnDisk("2024-05-01")[0].isFinal);
    EXPECT_FALSE(c.isRecording());
    EXPECT_EQ(loop.pendingTimerCount(), 0u);
}

TEST_F(ControllerTest, ShutdownIsRefusedWhileTextCannotBeSavedAndSucceedsOnceItCan) {
    RecorderController& c = started();
    damage(dayFile("2024-05-01"));
    type(u"unsaved");
    loop.advanceBy(1.0);
    EXPECT_EQ(shutdownResult(), false);
    EXPECT_EQ(c.unsavedCount(), 1u);
    EXPECT_FALSE(c.isRecording());
    EXPECT_EQ(c.status(), "保存失败，记录已暂停");

    // The next quit makes a last attempt even after the earlier failure.
    std::filesystem::remove(dayFile("2024-05-01"));
    EXPECT_EQ(shutdownResult(), true);
    EXPECT_EQ(recordsOnDisk("2024-05-01").size(), 1u);
}

TEST_F(ControllerTest, ShutdownWithAStoreThatNeverOpened) {
    testing::writeFile(dataDirectory, "not a folder");
    started();
    EXPECT_EQ(shutdownResult(), true) << "nothing pending, nothing lost";

    RecorderController& again = started();
    // Recording never ran, so type through the deletion path to get something pending.
    again.deleteRecords({Uuid::random()});
    EXPECT_EQ(shutdownResult(), false);
    EXPECT_EQ(again.unsavedCount(), 1u);
}

TEST_F(ControllerTest, RetryIsIgnoredWhileLoadingOrQuitting) {
    RecorderController& c = make();
    c.start();
    c.retrySave();  // a load runs already
    settle();
    EXPECT_TRUE(c.isRecording());
    EXPECT_EQ(std::count(statuses.begin(), statuses.end(), "正在打开记录"), 1);
}

}  // namespace
}  // namespace brantle
