#pragma once

#include <glib.h>

#include "Morvane/Runtime/MainLoop.h"

namespace talvor {

// Runs a real-clock MainLoop inside GLib's main context of the calling thread, so that tasks,
// timers and GTK's signal handlers take turns on one thread: one GSource that lets GLib sleep
// until the loop's next deadline (not at all while work waits); work handed over from another
// thread wakes the context. GLib's loop (gtk_main, g_application_run) then drives both; the
// MainLoop's own `run` is not used. The source does not recurse: while the loop's work runs a
// nested GLib loop (a modal dialog's), the loop's other work waits for it to end. The calling
// thread owns the context while this lives: another thread cannot run it. The loop must
// outlive this source, which is removed on destruction.
class GLibMainLoop {
public:
    explicit GLibMainLoop(morvane::MainLoop& loop);
    ~GLibMainLoop();
    GLibMainLoop(const GLibMainLoop&) = delete;
    GLibMainLoop& operator=(const GLibMainLoop&) = delete;

private:
    struct Source;
    GMainContext* context_;
    Source* source_;
};

}  // namespace talvor
