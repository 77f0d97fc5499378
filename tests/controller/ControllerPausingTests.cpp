#include "ControllerTestSupport.h"
#include "Platform/Controller/PauseClock.h"

namespace brantle {
namespace {

using testing::ControllerTest;
using testing::kControllerStart;

// 2024-05-01 12:00 UTC is 20:00 in Shanghai.
constexpr const char* kShanghai = "Asia/Shanghai";

class PausingTest : public ControllerTest {
protected:
    PausingTest() { loop.setTimeZoneID(kShanghai); }

    // Runs the clock to just before the instant and then to it: paused before, not after.
    void expectResumesAt(Instant at) {
        loop.advanceTo(at - 0.5);
        EXPECT_TRUE(controller->isPaused()) << "still paused half a second before";
        loop.advanceTo(at);
        EXPECT_FALSE(controller->isPaused()) << "resumed on time";
        EXPECT_TRUE(controller->isRecording());
        EXPECT_FALSE(controller->pausedUntil());
    }
};

TEST_F(PausingTest, EachLengthShowsWhenItEndsAndEndsThenByItself) {
    struct Case {
        PauseLength length;
        double startOffset;  // seconds after 20:00 Shanghai, on a day of its own
        std::string status;
        double resumesAfter;  // seconds after the pause
    };
    const std::vector<Case> cases = {
        {PauseLength::quarterHour, 0, "已暂停 · 20:15 恢复", 15 * 60},
        {PauseLength::hour, 0, "已暂停 · 21:00 恢复", 60 * 60},
        {PauseLength::untilTomorrow, 0, "已暂停 · 明天 00:00 恢复", 4 * 3600},
        {PauseLength::hour, 3.5 * 3600, "已暂停 · 明天 00:30 恢复", 60 * 60},   // 23:30
        {PauseLength::untilTomorrow, 4 * 3600 + 60, "已暂停 · 明天 00:00 恢复", 24 * 3600 - 60},  // 00:01
    };
    double day = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        controller.reset();
        loop.advanceTo(kControllerStart + day++ * 86400 + c.startOffset);
        RecorderController& recorder = started();
        ASSERT_TRUE(recorder.isRecording());
        const Instant pausedAt = loop.now();
        recorder.pauseFor(c.length);
        EXPECT_TRUE(recorder.isPaused());
        EXPECT_FALSE(recorder.isRecording());
        EXPECT_EQ(recorder.status(), c.status);
        EXPECT_EQ(recorder.pausedUntil(), pausedAt + c.resumesAfter);
        EXPECT_EQ(desktop.data["recordingPausedUntil"], iso8601UTC(pausedAt + c.resumesAfter));
        EXPECT_TRUE(desktop.bools["recordingPaused"]);
        expectResumesAt(pausedAt + c.resumesAfter);
        EXPECT_FALSE(desktop.bools["recordingPaused"]);
        EXPECT_EQ(desktop.data["recordingPausedUntil"], "");
    }
}

TEST_F(PausingTest, PausingForAWhileClosesTheOpenRecordAsThePlainPauseDoes) {
    RecorderController& c = started();
    type(u"draft");
    loop.advanceBy(0.5);
    c.pauseFor(PauseLength::quarterHour);
    settle();
    const std::vector<InputRecord> saved = recordsOnDisk("2024-05-01");
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].text(), "draft");
    EXPECT_TRUE(saved[0].isFinal);
    // Typing while paused is not kept, and the statuses went straight to the pause's own.
    type(u"draft and secret");
    loop.advanceBy(60);
    EXPECT_EQ(recordsOnDisk("2024-05-01")[0].text(), "draft");
    EXPECT_EQ(statuses.back(), "已暂停 · 20:15 恢复");
    EXPECT_EQ(c.pausedUntil(), kControllerStart + 15 * 60 + 1);  // to the next whole second
    EXPECT_EQ(std::count(statuses.begin(), statuses.end(), std::string("已暂停")), 0);
}

TEST_F(PausingTest, TheEndOfAPauseSurvivesARestart) {
    RecorderController& first = started();
    first.pauseFor(PauseLength::hour);
    const Instant end = *first.pausedUntil();
    controller.reset();

    // Restarted during the pause: still paused, and it still ends on time.
    loop.advanceBy(20 * 60);
    RecorderController& second = started();
    EXPECT_TRUE(second.isPaused());
    EXPECT_EQ(second.pausedUntil(), end);
    EXPECT_EQ(second.status(), "已暂停 · 21:00 恢复");
    expectResumesAt(end);
    second.pauseFor(PauseLength::quarterHour);
    controller.reset();

    // Restarted after the end: records at once.
    loop.advanceBy(3 * 3600);
    RecorderController& third = started();
    EXPECT_FALSE(third.isPaused());
    EXPECT_TRUE(third.isRecording());
    EXPECT_FALSE(desktop.bools["recordingPaused"]);
}

TEST_F(PausingTest, AStoredEndThatCannotBeReadLeavesAPlainPause) {
    desktop.bools["recordingPaused"] = true;
    for (const char* stored : {"", "tomorrow", "2024-05-01 13:00", "2024-13-01T00:00:00Z"}) {
        SCOPED_TRACE(stored);
        controller.reset();
        desktop.data["recordingPausedUntil"] = stored;
        RecorderController& c = started();
        EXPECT_TRUE(c.isPaused());
        EXPECT_FALSE(c.pausedUntil());
        EXPECT_EQ(c.status(), "已暂停");
        loop.advanceBy(2 * 86400);
        EXPECT_TRUE(c.isPaused());
    }
}

TEST_F(PausingTest, APauseEndsOnWakingWhenTheMachineSleptThroughItsEnd) {
    RecorderController& c = started();
    c.pauseFor(PauseLength::quarterHour);
    const Instant end = *c.pausedUntil();
    loop.advanceBy(5 * 60);
    // Asleep for an hour: the resume timer is held back by the same hour.
    loop.sleep(3600);
    ASSERT_GT(loop.now(), end);
    EXPECT_TRUE(c.isPaused());
    // The next poll of the wall clock, two seconds after waking at the latest, ends the pause.
    loop.advanceBy(2.0);
    EXPECT_FALSE(c.isPaused());
    EXPECT_TRUE(c.isRecording());
}

TEST_F(PausingTest, ThePlainPauseAndResumingForgetTheEnd) {
    RecorderController& c = started();
    c.pauseFor(PauseLength::quarterHour);
    c.pauseFor(PauseLength::hour);  // a longer pause replaces the shorter one
    EXPECT_EQ(c.status(), "已暂停 · 21:00 恢复");
    c.togglePause();  // resumes
    EXPECT_TRUE(c.isRecording());
    c.togglePause();  // a plain pause
    EXPECT_EQ(c.status(), "已暂停");
    EXPECT_FALSE(c.pausedUntil());
    EXPECT_EQ(desktop.data["recordingPausedUntil"], "");
    loop.advanceBy(2 * 3600);
    EXPECT_TRUE(c.isPaused());

    // From a plain pause, a pause for a while sets the time to resume.
    c.pauseFor(PauseLength::quarterHour);
    EXPECT_EQ(c.status(), "已暂停 · 22:15 恢复");
    expectResumesAt(kControllerStart + 2 * 3600 + 15 * 60);
}

TEST_F(PausingTest, PausingForAWhileNeedsWhatThePlainPauseNeeds) {
    desktop.bools.erase("setupCompleted");
    RecorderController& c = started();
    c.pauseFor(PauseLength::hour);
    EXPECT_FALSE(c.pausedUntil());
    EXPECT_EQ(desktop.data.count("recordingPausedUntil"), 0u);
}

TEST(PauseClock, MidnightsAndTextsFollowTheZone) {
    constexpr Instant kMarch9 = 731635200.0;  // 2024-03-09 00:00 UTC
    // Havana skips midnight in spring: 2024-03-10 starts at 01:00.
    struct Case {
        const char* zone;
        Instant now;
        Instant midnight;
    };
    const std::vector<Case> cases = {
        {"UTC", kControllerStart, kControllerStart + 12 * 3600},
        {"Asia/Shanghai", kControllerStart, kControllerStart + 4 * 3600},
        // 2024-03-09 12:00 in Havana (UTC-5); 2024-03-10 starts at 01:00 CDT, 05:00 UTC.
        {"America/Havana", kMarch9 + 17 * 3600, kMarch9 + 24 * 3600 + 5 * 3600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zone);
        EXPECT_EQ(nextMidnight(c.now, c.zone), c.midnight);
    }
    EXPECT_EQ(resumeTimeText(kControllerStart + 3 * 86400, kControllerStart, kShanghai), "5月4日 20:00");
    EXPECT_EQ(parseStoredPauseEnd(iso8601UTC(kControllerStart)), kControllerStart);
}

}  // namespace
}  // namespace brantle
