#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Morvane/Runtime/SerialChain.h"
#include "Platform/Notifications.h"

namespace talvor {

// The rescheduling cycle the notification planners share: a plan is named by a key, and a key
// equal to the last one does nothing. A new key starts a cycle on the chain, after the cycles
// before it: read the pending requests, remove (in one call) those `stale` picks, then add the
// plan's requests one after the other. The key counts as done once the cycle is started,
// whatever its additions achieve.
class NotificationCycle {
public:
    explicit NotificationCycle(Notifications& centre) : centre_(centre) {}

    // Whether a cycle was started.
    bool run(std::string key, std::function<bool(const std::string& identifier)> stale,
             std::vector<Notifications::Request> requests);
    // Whether `run` with this key would do nothing: a planner need not make its requests.
    [[nodiscard]] bool isLast(const std::string& key) const { return lastKey_ == key; }

private:
    Notifications& centre_;
    std::optional<std::string> lastKey_;
    morvane::SerialChain chain_;
};

}  // namespace talvor
