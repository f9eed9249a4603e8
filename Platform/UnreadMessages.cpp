/*
 * Queues deferred reads and drains them from the front, by timer or on demand.
 */
#include "Platform/UnreadMessages.h"

#include <algorithm>
#include <utility>

namespace talvor {

void UnreadMessages::add(Read read, Whole whole, bool newestOnly) {
    morvane::MainLoop& loop = morvane::MainLoop::current();
    // Only the last entry is looked at, so a message of the other sort in between keeps an earlier
    // state.
    if (newestOnly && !unread_.empty() && unread_.back().newestOnly) unread_.pop_back();
    if (unread_.empty()) firstCame_ = loop.now();
    unread_.push_back({std::move(read), std::move(whole), newestOnly});
    if (timer_) loop.cancel(*timer_);
    // A message coming 90 after the first waits 10, not the full 20.
    const auto wait = std::clamp(firstCame_ + kLongest - loop.now(), morvane::MainLoop::Duration(0), kQuiet);
    timer_ = loop.after(wait, [this, alive = std::weak_ptr<bool>(alive_)] {
        // The timer may outlive this object, so `alive` is tested before any member is touched.
        if (alive.expired()) return;
        timer_.reset();
        readAll();
    });
}

void UnreadMessages::readAll() {
    if (timer_) morvane::MainLoop::current().cancel(*std::exchange(timer_, std::nullopt));
    // Each is taken out before it is handed on: what a handler does may come back here.
    while (!unread_.empty()) {
        Unread next = std::move(unread_.front());
        unread_.pop_front();
        next.whole(next.read());
    }
}

}  // namespace talvor
