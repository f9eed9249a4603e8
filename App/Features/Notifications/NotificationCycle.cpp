/*
 * Replaces one planner's pending notifications when its plan's key changes. `run` compares the key
 * and queues the work; `cycle` does it, one cycle at a time on the chain.
 */
#include "App/Features/Notifications/NotificationCycle.h"

#include <utility>

namespace talvor {

namespace {

// Taken by value, `stale` and `requests` live in the coroutine's frame across its waits.
morvane::Task<void> cycle(Notifications& centre, std::function<bool(const std::string&)> stale,
                          std::vector<Notifications::Request> requests) {
    const std::vector<Notifications::Request> pending = co_await centre.pending();
    std::vector<std::string> removed;
    for (const Notifications::Request& request : pending)
        if (stale(request.identifier)) removed.push_back(request.identifier);
    centre.removePending(std::move(removed));
    for (Notifications::Request& request : requests) co_await centre.add(std::move(request));
}

}  // namespace

bool NotificationCycle::run(std::string key, std::function<bool(const std::string& identifier)> stale,
                            std::vector<Notifications::Request> requests) {
    // `lastKey_` starts unset and equals no string, so even an empty key starts the first cycle
    // and clears stale requests.
    if (lastKey_ == key) return false;
    lastKey_ = std::move(key);
    auto work = [&centre = centre_, stale = std::move(stale), requests = std::move(requests)]() mutable {
        return cycle(centre, std::move(stale), std::move(requests));
    };
    chain_.append(std::move(work));
    return true;
}

}  // namespace talvor
