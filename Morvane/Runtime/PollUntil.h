#pragma once

#include <functional>

#include "Morvane/Runtime/MainLoop.h"
#include "Morvane/Runtime/Sleep.h"
#include "Morvane/Runtime/Task.h"

namespace morvane {

// `co_await pollUntil(condition, every, limit)` inside a task: tests `condition` at once and
// after each pause of `every` while less than `limit` has passed, and gives true as soon as
// it holds; once the limit has passed, the result of one last test. Polling every 200 ms with
// a 20 s limit, a condition that turns true at 1.3 s gives true at 1.4 s; one that never does
// gives its last test at 20 s. A cancelled task stops pausing and gives the last test at once.
inline Task<bool> pollUntil(std::function<bool()> condition, MainLoop::Duration every, MainLoop::Duration limit) {
    MainLoop& loop = MainLoop::current();
    const MainLoop::Duration deadline = loop.now() + limit;
    while (loop.now() < deadline) {
        if (condition()) co_return true;
        const bool paused = co_await sleep(every);
        if (!paused) break;
    }
    co_return condition();
}

}  // namespace morvane
