#pragma once

#include <optional>
#include <string>
#include <vector>

#include <unicode/locid.h>
#include <unicode/timezone.h>

#include "App/Services/PlannerSnapshot.h"
#include "Morvane/Runtime/MainLoop.h"
#include "Platform/Color.h"

namespace talvor {

// The dial at the top of the panel: a ring that fills as the run goes on, the time left in the
// middle, the kind above it and the clock time of the end below; "Session complete" with a full
// ring while the alarm rings. Drawn for an explicit moment, so that a test picks the moment.
struct TimerDialView {
    std::string caption;              // "Paused", "Stopwatch", "Break", "Focus"
    std::optional<std::string> ends;  // "Ends 3:45 PM" while a timed run counts
    double progress = 0;              // of the ring, 0 to 1
    bool arc = false;                 // the progress arc shows
    std::string time;                 // seconds rounded up: 59.2 -> "01:00", 0.4 -> "00:01"
    bool complete = false;            // the check mark and "Session complete" in place of the time
    double trackOpacity = 0.14;

    // In points, at any size.
    static constexpr double kLineWidth = 7.56;

    [[nodiscard]] static TimerDialView make(const PlannerSnapshot::Timer& timer, PlannerSnapshot::Instant now,
                                            bool dark, const icu::TimeZone& zone, const icu::Locale& locale);
    // How often a counting dial redraws: none while nothing counts.
    [[nodiscard]] static std::optional<morvane::MainLoop::Duration> redrawInterval(const PlannerSnapshot::Timer& timer,
                                                                                   bool reduceMotion);
    friend bool operator==(const TimerDialView&, const TimerDialView&) = default;
};

// The ring's brightening when the alarm starts: on at once (a 0.2 s ease in), off 0.6 s later
// (a 0.5 s ease out), that end never cancelled; off at once when the alarm stops.
class DialFlash {
public:
    DialFlash() : loop_(morvane::MainLoop::current()) {}
    ~DialFlash();
    DialFlash(const DialFlash&) = delete;
    DialFlash& operator=(const DialFlash&) = delete;

    // Each snapshot's `ringing`; the first only sets the starting point.
    void ringing(bool ringing);
    [[nodiscard]] bool on() const { return on_; }

private:
    morvane::MainLoop& loop_;
    std::optional<bool> ringing_;
    bool on_ = false;
    std::vector<morvane::TimerId> ends_;
};

}  // namespace talvor
