#include "Platform/Linux/GLibMainLoop.h"

#include <memory>

namespace talvor {

struct GLibMainLoop::Source {
    GSource base;  // first: GLib allocates the whole struct and hands back its start
    morvane::MainLoop* loop;
    // The loop's start on GLib's monotonic clock, in microseconds, rounded up so that a
    // deadline is never taken to have come before the loop sees it due.
    gint64 startMicros;

    static gboolean prepare(GSource* base, gint* timeout) {
        auto* source = reinterpret_cast<Source*>(base);
        const std::optional<morvane::MainLoop::Duration> due = source->loop->nextDue();
        // GLib compares the ready time with its clock, sets the poll's timeout from it and
        // dispatches once it has passed; setting the same time again costs nothing.
        gint64 ready = -1;
        if (due) ready = due->count() == 0 ? 0 : source->startMicros + gint64(due->count()) * 1000;
        g_source_set_ready_time(base, ready);
        *timeout = -1;
        return FALSE;
    }

    // Work handed over from another thread while GLib slept: run it in this iteration.
    static gboolean check(GSource* base) {
        const std::optional<morvane::MainLoop::Duration> due = reinterpret_cast<Source*>(base)->loop->nextDue();
        return due && due->count() == 0;
    }

    static gboolean dispatch(GSource* base, GSourceFunc, gpointer) {
        reinterpret_cast<Source*>(base)->loop->runDue();
        return G_SOURCE_CONTINUE;
    }
};

GLibMainLoop::GLibMainLoop(morvane::MainLoop& loop) : context_(g_main_context_ref_thread_default()) {
    static GSourceFuncs functions = {
        .prepare = &Source::prepare,
        .check = &Source::check,
        .dispatch = &Source::dispatch,
        .finalize = nullptr,
        .closure_callback = nullptr,
        .closure_marshal = nullptr,
    };
    auto* source = reinterpret_cast<Source*>(g_source_new(&functions, sizeof(Source)));
    source->loop = &loop;
    // Read the loop's clock first: its whole milliseconds then lie at or before GLib's time.
    const auto elapsed = loop.now();
    source->startMicros = g_get_monotonic_time() - gint64(elapsed.count()) * 1000;
    g_source_set_name(&source->base, "talvor main loop");
    g_source_attach(&source->base, context_);
    source_ = source;
    // The call may come from a worker at any time, also after this source is gone: it keeps
    // the context alive itself, and waking a context with nothing to do is harmless.
    const std::shared_ptr<GMainContext> context(g_main_context_ref(context_), g_main_context_unref);
    loop.setWakeUp([context] { g_main_context_wakeup(context.get()); });
}

GLibMainLoop::~GLibMainLoop() {
    g_source_destroy(&source_->base);
    g_source_unref(&source_->base);
    g_main_context_unref(context_);
}

}  // namespace talvor
