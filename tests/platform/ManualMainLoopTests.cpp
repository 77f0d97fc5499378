#include <gtest/gtest.h>

#include <thread>

#include "Platform/Scripted/ManualMainLoop.h"

namespace brantle {
namespace {

TEST(ManualMainLoop, RunsDueTimersInTimeOrderWithTheClockAtEachDueTime) {
    ManualMainLoop loop(100.0);
    std::vector<std::pair<std::string, Instant>> ran;
    auto record = [&](std::string name) { return [&, name] { ran.emplace_back(name, loop.now()); }; };
    loop.scheduleOnce(0.7, record("save"));
    const TimerID poll = loop.scheduleRepeating(0.35, record("poll"));
    loop.scheduleOnce(0.7, record("second at 0.7"));
    const TimerID cancelled = loop.scheduleOnce(0.5, record("cancelled"));
    loop.cancel(cancelled);
    loop.advanceBy(1.0);
    loop.cancel(poll);
    loop.advanceBy(5.0);

    const std::vector<std::pair<std::string, Instant>> expected = {
        {"poll", 100.35}, {"save", 100.7}, {"second at 0.7", 100.7}, {"poll", 100.7}};
    ASSERT_EQ(ran.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(ran[i].first, expected[i].first) << i;
        EXPECT_NEAR(ran[i].second, expected[i].second, 1e-9) << i;
    }
    EXPECT_EQ(loop.now(), 106.0);
    EXPECT_EQ(loop.pendingTimerCount(), 0u);
}

TEST(ManualMainLoop, TimersMayCancelThemselvesAndScheduleMore) {
    ManualMainLoop loop(0.0);
    int ticks = 0;
    TimerID repeating = 0;
    repeating = loop.scheduleRepeating(1.0, [&] {
        if (++ticks == 3) {
            loop.cancel(repeating);
            loop.scheduleOnce(0.0, [&] { ticks += 100; });
        }
    });
    loop.advanceBy(10.0);
    EXPECT_EQ(ticks, 103);
}

TEST(ManualMainLoop, PostedActionsFromOtherThreadsRunOnAdvance) {
    ManualMainLoop loop(0.0);
    int value = 0;
    std::thread worker([&] { loop.post([&] { value = 7; }); });
    worker.join();
    EXPECT_EQ(value, 0);
    loop.advanceBy(0.0);
    EXPECT_EQ(value, 7);
}

TEST(ManualMainLoop, ScopedTimerCancelsWhenReplacedOrDestroyed) {
    ManualMainLoop loop(0.0);
    int fired = 0;
    {
        ScopedTimer timer(loop, loop.scheduleOnce(1.0, [&] { ++fired; }));
        timer = ScopedTimer(loop, loop.scheduleOnce(2.0, [&] { fired += 10; }));
    }
    loop.advanceBy(5.0);
    EXPECT_EQ(fired, 0);
}

}  // namespace
}  // namespace brantle
