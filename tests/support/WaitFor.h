#pragma once

#include <chrono>
#include <thread>

namespace testsupport {

// Polls `done` until it holds or `limit` has passed: whether it held. For tests that watch
// another process (the program, a display) where no event tells them.
template <class F>
bool waitFor(F done, std::chrono::milliseconds limit, std::chrono::milliseconds step = std::chrono::milliseconds(20)) {
    const auto giveUp = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= giveUp) return false;
        std::this_thread::sleep_for(step);
    }
    return true;
}

}  // namespace testsupport
