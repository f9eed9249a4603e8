#pragma once

#include <cstddef>
#include <deque>
#include <string>

#include "Morvane/Runtime/MainLoop.h"
#include "Platform/Log.h"

namespace talvor {

// At most `kPerMinute` notifications from one source in any minute of the main loop's clock,
// so that no flood of requests (the page's, the program's actions' answers) floods the desktop.
// Past that each one is left out, and each run of them is logged once, as `leftOut` says.
// Main loop only.
class NotificationLimit {
public:
    static constexpr std::size_t kPerMinute = 20;

    NotificationLimit(Log log, std::string leftOut) : log_(std::move(log)), leftOut_(std::move(leftOut)) {}

    // Whether one more may show now; counted as shown when it may.
    [[nodiscard]] bool admitted();

private:
    Log log_;
    std::string leftOut_;
    // When the notifications of the last minute were shown, oldest first.
    std::deque<morvane::MainLoop::Duration> shownAt_;
    bool dropping_ = false;
};

}  // namespace talvor
