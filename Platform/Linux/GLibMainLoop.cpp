#include "Platform/Linux/GLibMainLoop.h"

#include <algorithm>
#include <memory>
#include <optional>

namespace talvor {

struct GLibMainLoop::Source {
    GSource base;  // first: GLib allocates the whole struct and hands back its start
    morvane::MainLoop* loop;

    // Whether something is due now; else how long GLib may sleep. The wait goes back as the
    // poll's timeout: a ready time set here would wake GLib from inside its own turn (it
    // signals its context whenever that time changes), a second turn for each timer.
    static bool due(const Source& source, gint& timeout) {
        timeout = -1;
        const std::optional<morvane::MainLoop::Duration> next = source.loop->nextDue();
        if (!next) return false;
        // Both clocks are whole milliseconds: a poll of the whole wait ends with the timer due.
        const morvane::MainLoop::Duration wait = *next - source.loop->now();
        if (next->count() == 0 || wait.count() <= 0) {
            timeout = 0;
            return true;
        }
        timeout = static_cast<gint>(std::min<morvane::MainLoop::Duration::rep>(wait.count(), G_MAXINT));
        return false;
    }

    static gboolean prepare(GSource* base, gint* timeout) { return due(*reinterpret_cast<Source*>(base), *timeout); }

    // Work handed over from another thread while GLib slept, or a timer come due.
    static gboolean check(GSource* base) {
        gint ignored = 0;
        return due(*reinterpret_cast<Source*>(base), ignored);
    }

    static gboolean dispatch(GSource* base, GSourceFunc, gpointer) {
        reinterpret_cast<Source*>(base)->loop->runDue();
        return G_SOURCE_CONTINUE;
    }
};

GLibMainLoop::GLibMainLoop(morvane::MainLoop& loop) : context_(g_main_context_ref_thread_default()) {
    // The loop's thread keeps the context for as long as the source is there. A library that
    // runs the context itself from a thread of its own, as the calendar registry's disposal
    // does on a GIO worker, would else run the loop's work on that thread; unowned, GLib finds
    // nothing to do there and leaves the work to the owner.
    const gboolean owned = g_main_context_acquire(context_);
    g_assert(owned);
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
    g_main_context_release(context_);
    g_main_context_unref(context_);
}

}  // namespace talvor
