/*
 * Keeps a bounded queue in which a repeated identifier moves to the newest place.
 */
#include "Platform/WaitingNotifications.h"

#include <algorithm>
#include <utility>

namespace talvor {

bool WaitingNotifications::add(Notifications::Request request) {
    std::erase_if(waiting_,
                  [&](const Notifications::Request& waiting) { return waiting.identifier == request.identifier; });
    waiting_.push_back(std::move(request));
    // Each call adds one request, so dropping one from the front restores the limit.
    if (waiting_.size() <= limit_) return true;
    waiting_.pop_front();
    return false;
}

std::vector<Notifications::Request> WaitingNotifications::take() {
    std::vector<Notifications::Request> out(std::make_move_iterator(waiting_.begin()),
                                            std::make_move_iterator(waiting_.end()));
    // Moving the requests out leaves emptied elements behind, which must still be removed.
    waiting_.clear();
    return out;
}

}  // namespace talvor
