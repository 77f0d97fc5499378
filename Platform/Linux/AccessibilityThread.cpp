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
        g_main_context_pop_thread_default(context_);
    });
    (void)started->waitFor(std::chrono::hours(24));
}

AccessibilityThread::~AccessibilityThread() {
    finish([] {});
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

void AccessibilityThread::finish(const std::function<void()>& last) {
    if (finished_) return;
    finished_ = true;
    run([] {});
    // Ahead of every source of the default priority, libatspi's among them: a turn of the loop
    // that runs it runs nothing of a lower priority, and the loop stops after that turn.
    GSource* source = g_idle_source_new();
    g_source_set_priority(source, G_PRIORITY_HIGH);
    g_source_set_callback(source, runTask, new std::function<void()>([this, &last] {
        last();
        g_main_loop_quit(loop_);
    }), deleteTask);
    g_source_attach(source, context_);
    g_source_unref(source);
    thread_.join();
}

}  // namespace brantle::linux_capture
