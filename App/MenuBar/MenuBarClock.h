#pragma once

#include "App/Services/PlannerSnapshot.h"
#include "App/Web/Observed.h"
#include "App/Web/WebController.h"
#include "Morvane/Runtime/MainLoop.h"
#include "Platform/Clock.h"

namespace talvor {

// The program's one-second clock: the countdowns read `now`, and each tick nudges the page
// once when a running timer has passed its end ("_timerTick"). Made once, at launch; its
// first tick comes a second later. A nudge that falls due while the page is not ready is
// dropped for good, never sent later. Main loop only.
class MenuBarClock {
public:
    using Instant = PlannerSnapshot::Instant;

    static constexpr const char* kTickScript = "typeof _timerTick === 'function' && _timerTick()";

    // Reads `wallClock` once a second.
    MenuBarClock(WebController& web, const Clock& wallClock);
    ~MenuBarClock();
    MenuBarClock(const MenuBarClock&) = delete;
    MenuBarClock& operator=(const MenuBarClock&) = delete;

    [[nodiscard]] const Observed<Instant>& now() const { return now_; }
    Observed<Instant>& now() { return now_; }
    // The wall clock itself, for what is drawn between ticks.
    [[nodiscard]] const Clock& wallClock() const { return wallClock_; }

private:
    void tick();

    WebController& web_;
    const Clock& wallClock_;
    Observed<Instant> now_;
    morvane::TimerId timer_;
    double nudgedFor_ = 0;  // the end (ms since 1970) last nudged or dropped
};

}  // namespace talvor
