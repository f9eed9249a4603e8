#pragma once

// WebKit raises the threads of the program's own process that receive its web processes' messages
// to real-time priority, directly where the process may or through the desktop's realtime service
// on the bus, in a later turn of the main loop than the one that made them. A real-time thread
// that waits for WebKit's allocator by yielding yields to no ordinary thread, so the ordinary
// thread holding the lock (the main loop, reading a long text out of a script value) stays off
// its processor until the scheduler's share for ordinary threads comes round: a second on a busy
// machine of two processors. Threads of one's own process may lower their priority with no right.

#include <vector>

namespace talvor::ordinaryThreads {

struct Thread {
    int id = 0;
    // As sched_getscheduler answers it, SCHED_RESET_ON_FORK included; -1 for a thread gone.
    int policy = 0;
};

// The threads of `threads` that run at real-time priority.
[[nodiscard]] std::vector<int> realTime(const std::vector<Thread>& threads);

// Returns every real-time thread of this process to ordinary priority.
void restore();

}  // namespace talvor::ordinaryThreads
