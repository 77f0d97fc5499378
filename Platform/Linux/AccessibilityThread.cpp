#include "Platform/Linux/AccessibilityThread.h"

#include <utility>

namespace brantle::linux_capture {
namespace {

gboolean runTask(gpointer data) {
    (*static_cast<std::function<void()>*>(data))();
    return G_SOURCE_REMOVE;
}

void deleteTask(gpointer data) {
    delete static_cast<std::function<void()>*>(data);
}

}  // namespace

AccessibilityThread::AccessibilityThread()
    : context_(g_main_context_new()), loop_(g_main_loop_new(context_, FALSE)) {
    auto started = std::make_shared<Answer<bool>>();
    thread_ = std::thread([this, started] {
        g_main_context_push_thread_default(context_);
        // The loop owns the context from its first turn on; this task runs in that turn.
        post([started] {
            bool running = true;
            started->give(running);
            started->finish();
        });
        g_main_loop_run(loop_);
        // Tasks given while the loop stopped still run, in order.
        while (g_main_context_pending(context_)) g_main_context_iteration(context_, FALSE);
        g_main_context_pop_thread_default(context_);
    });
    (void)started->waitFor(std::chrono::hours(24));
}

AccessibilityThread::~AccessibilityThread() {
    post([this] { g_main_loop_quit(loop_); });
    thread_.join();
    g_main_loop_unref(loop_);
    g_main_context_unref(context_);
}

void AccessibilityThread::post(std::function<void()> task) {
    // An idle source rather than g_main_context_invoke, which would run the task at once when
    // called on the thread itself.
    GSource* source = g_idle_source_new();
    g_source_set_priority(source, G_PRIORITY_DEFAULT);
    g_source_set_callback(source, runTask, new std::function<void()>(std::move(task)), deleteTask);
    g_source_attach(source, context_);
    g_source_unref(source);
}

void AccessibilityThread::run(const std::function<void()>& task) {
    if (isCurrent()) {
        task();
        return;
    }
    auto done = std::make_shared<Answer<bool>>();
    post([&task, done] {
        task();
        bool ran = true;
        done->give(ran);
        done->finish();
    });
    (void)done->waitFor(std::chrono::hours(24));
}

}  // namespace brantle::linux_capture
