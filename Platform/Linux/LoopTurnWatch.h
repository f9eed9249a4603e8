#pragma once

#include <glib.h>

#include <chrono>

#include "Platform/Log.h"

namespace talvor {

// Logs each turn of the calling thread's GLib main context that kept it from polling for
// `longest` or more of its own: what it ran and what it waited on, less the time the machine
// kept it waiting for a processor, which a busy machine makes long whatever the program does.
// A nested loop (a modal dialog's) polls the same context: its turns are turns too. For tests of
// the program's responsiveness (TALVOR_LOOP_TURN_LOG_MS); one per program, and the context's
// poll is its own until this goes.
class LoopTurnWatch {
public:
    LoopTurnWatch(std::chrono::milliseconds longest, Log log);
    ~LoopTurnWatch();
    LoopTurnWatch(const LoopTurnWatch&) = delete;
    LoopTurnWatch& operator=(const LoopTurnWatch&) = delete;

private:
    static gint poll(GPollFD* fds, guint count, gint timeout);
    // Nanoseconds the thread has waited for a processor (0 where the kernel does not say).
    long long waited() const;

    GMainContext* context_;
    GPollFunc original_;
    std::chrono::milliseconds longest_;
    Log log_;
    int schedstat_;  // the thread's /proc schedstat, or -1
    std::chrono::steady_clock::time_point turnStart_{};
    long long waitedAtStart_ = 0;
};

}  // namespace talvor
