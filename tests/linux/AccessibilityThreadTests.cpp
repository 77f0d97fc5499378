// The thread the capture backend makes its accessibility calls on: tasks in order, and nothing
// else of its context handled once the last task shut the library down.
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "Platform/Linux/AccessibilityThread.h"

namespace brantle::linux_capture {
namespace {

TEST(AccessibilityThread, RunsTasksInOrderAndTheLastOneAfterThemAll) {
    std::vector<int> ran;
    AccessibilityThread thread;
    for (int task = 0; task < 100; ++task) thread.post([&ran, task] { ran.push_back(task); });
    thread.run([&ran] { ran.push_back(100); });
    for (int task = 101; task < 200; ++task) thread.post([&ran, task] { ran.push_back(task); });
    thread.finish([&ran] { ran.push_back(200); });

    std::vector<int> expected;
    for (int task = 0; task <= 200; ++task) expected.push_back(task);
    EXPECT_EQ(ran, expected);
}

struct Handled {
    std::atomic<bool> lastBegan = false;
    std::atomic<int> times = 0;
    std::atomic<int> afterLast = 0;
};

// Counts a turn of the loop; after the last task, removes itself, so that a loop that goes on
// ends all the same.
gboolean countTurn(gpointer data) {
    auto* handled = static_cast<Handled*>(data);
    ++handled->times;
    if (!handled->lastBegan) return G_SOURCE_CONTINUE;
    ++handled->afterLast;
    return G_SOURCE_REMOVE;
}

void attachTo(GMainContext* context, Handled& handled) {
    GSource* source = g_idle_source_new();
    g_source_set_callback(source, countTurn, &handled, nullptr);
    g_source_attach(source, context);
    g_source_unref(source);
}

// Sources of the thread's context stand for libatspi's connections: one always has messages
// queued, another gets one while the last task shuts the library down. Both are handled while
// the thread runs, and neither once the last task began.
TEST(AccessibilityThread, HandlesNothingElseOfItsContextAfterTheLastTask) {
    Handled queued;
    Handled arriving;
    AccessibilityThread thread;
    thread.run([&queued] { attachTo(g_main_context_get_thread_default(), queued); });
    while (queued.times < 10) thread.run([] {});
    thread.finish([&queued, &arriving] {
        queued.lastBegan = true;
        arriving.lastBegan = true;
        attachTo(g_main_context_get_thread_default(), arriving);
    });

    EXPECT_EQ(queued.afterLast, 0);
    EXPECT_EQ(arriving.times, 0);
}

}  // namespace
}  // namespace brantle::linux_capture
