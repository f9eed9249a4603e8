/*
 * A sliding one-minute window over the times of admitted notifications.
 */
#include "App/Services/NotificationLimit.h"

#include <utility>

namespace talvor {

namespace {

constexpr morvane::MainLoop::Duration kMinute{60'000};

}  // namespace

bool NotificationLimit::admitted() {
    const morvane::MainLoop::Duration now = morvane::MainLoop::current().now();
    while (!shownAt_.empty() && shownAt_.front() + kMinute <= now) shownAt_.pop_front();
    if (shownAt_.size() >= kPerMinute) {
        // The exchange lets just the first refusal of a run reach the log. Refusals add no time,
        // so they never prolong the wait.
        if (!std::exchange(dropping_, true) && log_) log_(leftOut_);
        return false;
    }
    dropping_ = false;
    shownAt_.push_back(now);
    return true;
}

}  // namespace talvor
