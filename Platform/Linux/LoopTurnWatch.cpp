/*
 * Times the main loop by standing in for the context's poll function: a turn runs from the return
 * of one poll to the start of the next. poll() logs the turn just ended, calls the original
 * function, then notes the clock and the processor wait afresh, so time spent idle in the poll is
 * not counted. The destructor puts the original function back before the object goes.
 */
#include "Platform/Linux/LoopTurnWatch.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <utility>

namespace talvor {

namespace {

// The one watch on the program's main context: GLib's poll function takes no user data.
LoopTurnWatch* watching = nullptr;

}  // namespace

LoopTurnWatch::LoopTurnWatch(std::chrono::milliseconds longest, Log log)
    : context_(g_main_context_ref_thread_default()),
      original_(g_main_context_get_poll_func(context_)),
      longest_(longest),
      log_(std::move(log)),
      schedstat_(::open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC)) {
    watching = this;
    g_main_context_set_poll_func(context_, &LoopTurnWatch::poll);
    log_("logging each turn of the main loop of " + std::to_string(longest_.count()) + " ms or more");
}

LoopTurnWatch::~LoopTurnWatch() {
    g_main_context_set_poll_func(context_, original_);
    watching = nullptr;
    if (schedstat_ >= 0) ::close(schedstat_);
    g_main_context_unref(context_);
}

long long LoopTurnWatch::waited() const {
    // "<on a processor> <waiting for one> <turns>", in nanoseconds.
    char text[96] = {};
    // Reading at offset 0 gets fresh figures from the same descriptor each time, and the spare
    // byte keeps the text terminated.
    if (schedstat_ < 0 || ::pread(schedstat_, text, sizeof text - 1, 0) <= 0) return 0;
    char* rest = nullptr;
    (void)std::strtoll(text, &rest, 10);
    // Goes on where the first number ended: "1200 300 7" gives 300.
    return std::strtoll(rest, nullptr, 10);
}

gint LoopTurnWatch::poll(GPollFD* fds, guint count, gint timeout) {
    LoopTurnWatch& self = *watching;
    const auto now = std::chrono::steady_clock::now();
    // Before the first poll there is no turn to measure.
    if (self.turnStart_ != std::chrono::steady_clock::time_point{}) {
        const auto wall = std::chrono::duration_cast<std::chrono::milliseconds>(now - self.turnStart_);
        // With a limit of 100 ms, a turn of 120 ms that waited 30 ms for a processor counts as 90
        // and is not logged.
        const auto own = wall - std::chrono::duration_cast<std::chrono::milliseconds>(
                                    std::chrono::nanoseconds(self.waited() - self.waitedAtStart_));
        if (own >= self.longest_)
            self.log_("a turn of the main loop took " + std::to_string(own.count()) + " ms of its own (" +
                      std::to_string(wall.count()) + " ms in all)");
    }
    const gint ready = self.original_(fds, count, timeout);
    self.turnStart_ = std::chrono::steady_clock::now();
    self.waitedAtStart_ = self.waited();
    return ready;
}

}  // namespace talvor
