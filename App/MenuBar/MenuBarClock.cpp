/*
 * Publishes the wall time once a second to its observers, then asks the page to advance a running
 * timer whose end has been reached.
 */
#include "App/MenuBar/MenuBarClock.h"

#include <chrono>

#include "App/Web/WebController.h"
#include "Platform/Clock.h"

namespace talvor {

MenuBarClock::MenuBarClock(WebController& web, const Clock& wallClock)
    : web_(web), wallClock_(wallClock), now_(wallClock_.now()) {
    timer_ = morvane::MainLoop::current().every(morvane::MainLoop::Duration(1000), [this] { tick(); });
}

MenuBarClock::~MenuBarClock() {
    morvane::MainLoop::current().cancel(timer_);
}

void MenuBarClock::tick() {
    now_.set(wallClock_.now());
    const std::optional<PlannerSnapshot>& snapshot = web_.snapshot.get();
    if (!snapshot) return;
    const PlannerSnapshot::Timer& timer = snapshot->timer;
    if (!timer.running || !(timer.endAt > 0)) return;
    const double nowMillis = since1970::milliseconds(now_.get());
    if (nowMillis < timer.endAt) return;
    if (nudgedFor_ == timer.endAt) return;
    // Stored before the call and whatever becomes of it, so later ticks stop at the comparison
    // above until endAt takes another value.
    nudgedFor_ = timer.endAt;
    web_.callIfReady(kTickScript);
}

}  // namespace talvor
