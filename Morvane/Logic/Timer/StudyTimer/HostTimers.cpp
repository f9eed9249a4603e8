/*
 * Carries the study timer's delays and handles over to the main loop and back. One-shot and
 * repeating timers share one conversion that limits the delay before it becomes an integer
 * duration, and a handle is simply the loop's own timer id, so clearing needs no table here.
 */
#include "Morvane/Logic/Timer/StudyTimer/HostTimers.h"

#include <algorithm>
#include <cmath>

namespace morvane {
namespace {

// Ten years: longer delays are taken as this, so no conversion overflows.
constexpr double kLongestDelay = 10.0 * 365 * 24 * 3600 * 1000;

MainLoop::Duration milliseconds(double delay, double least) {
    if (!(delay >= least)) delay = least;  // NaN too
    return MainLoop::Duration(static_cast<MainLoop::Duration::rep>(std::floor(std::min(delay, kLongestDelay))));
}

}  // namespace

TimerHandle HostTimers::setTimeout(std::function<void()> action, double delay) {
    return {static_cast<std::int64_t>(loop_.after(milliseconds(delay, 0), std::move(action)).value)};
}

TimerHandle HostTimers::setInterval(std::function<void()> action, double period) {
    return {static_cast<std::int64_t>(loop_.every(milliseconds(period, 1), std::move(action)).value)};
}

void HostTimers::clearTimer(std::optional<TimerHandle> handle) {
    if (handle) loop_.cancel(TimerId{static_cast<std::uint64_t>(handle->id)});
}

void HostTimers::runLater(std::function<void()> action) {
    loop_.post(std::move(action));
}

}  // namespace morvane
