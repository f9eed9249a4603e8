#pragma once

#include <functional>

#include "Morvane/Runtime/MainLoop.h"
#include "Morvane/Runtime/Task.h"

namespace talvor {

// One quit request's latch: the first of its timer and its flush to finish lets the quit go
// on; the other then finds it closed.
struct QuitGate {
    bool replied = false;
};

// Every quit (the menu, Ctrl+Q, the status item, SIGTERM and SIGINT, the session's end) waits
// until the page has uploaded its pending changes or `kWait` has passed, whichever comes
// first; it is never refused. Main loop only.
class QuitHandshake {
public:
    static constexpr morvane::MainLoop::Duration kWait{3200};

    // `flush` lets the page upload what is pending; `terminate` ends the program.
    QuitHandshake(std::function<morvane::Task<void>()> flush, std::function<void()> terminate)
        : flush_(std::move(flush)), terminate_(std::move(terminate)) {}

    // Starts one request's timer and flush; returns at once.
    void request();

private:
    std::function<morvane::Task<void>()> flush_;
    std::function<void()> terminate_;
};

}  // namespace talvor
