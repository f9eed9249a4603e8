#include "Platform/UnreadMessages.h"

#include <utility>

#include "Morvane/Runtime/MainLoop.h"

namespace talvor {

void UnreadMessages::add(Read read, Whole whole) {
    unread_.push_back({std::move(read), std::move(whole)});
    if (std::exchange(posted_, true)) return;
    morvane::MainLoop::current().post([this, alive = std::weak_ptr<bool>(alive_)] {
        if (alive.expired()) return;
        posted_ = false;
        readAll();
    });
}

void UnreadMessages::readAll() {
    // Each is taken out before it is handed on: what a handler does may come back here.
    while (!unread_.empty()) {
        Unread next = std::move(unread_.front());
        unread_.pop_front();
        next.whole(next.read());
    }
}

}  // namespace talvor
