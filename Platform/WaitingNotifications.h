#pragma once

#include <cstddef>
#include <deque>
#include <vector>

#include "Platform/Notifications.h"

namespace talvor {

// The notifications held while no notification server is there, to show once one comes: the
// newest `limit`, in the order they came; a request takes the place of a waiting one with its
// identifier, as it would of one on show.
class WaitingNotifications {
public:
    static constexpr std::size_t kLimit = 32;

    explicit WaitingNotifications(std::size_t limit = kLimit) : limit_(limit) {}

    // False when an older request had to go to make room.
    bool add(Notifications::Request request);
    // Every waiting request, oldest first, leaving none.
    [[nodiscard]] std::vector<Notifications::Request> take();
    [[nodiscard]] std::size_t size() const { return waiting_.size(); }

private:
    std::size_t limit_;
    std::deque<Notifications::Request> waiting_;
};

}  // namespace talvor
