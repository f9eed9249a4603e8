#pragma once

#include <functional>
#include <optional>

#include "Morvane/Logic/Timer/StudyTimer/TimerHandle.h"
#include "Morvane/Runtime/MainLoop.h"

namespace morvane {

// The timer requirements of a study-timer host, carried out on a main loop: one-shot and
// repeating timers, clearing them, and work for a later turn. Hosts forward their
// setTimeout, setInterval, clearTimer and runLater here.
//
// Delays are milliseconds as the timer computes them: NaN and negative delays run at the next
// turn that runs timers (as 0), fractions are cut to whole milliseconds, and a repeating
// period below 1 ms repeats every millisecond rather than spinning in one instant. Handles
// are never reused, so clearing a stale one does nothing.
class HostTimers {
public:
    explicit HostTimers(MainLoop& loop) : loop_(loop) {}

    TimerHandle setTimeout(std::function<void()> action, double delay);
    TimerHandle setInterval(std::function<void()> action, double period);
    void clearTimer(std::optional<TimerHandle> handle);
    void runLater(std::function<void()> action);

private:
    MainLoop& loop_;
};

}  // namespace morvane
