#pragma once

#include <functional>
#include <string>

#include <unicode/timezone.h>

#include "Morvane/Logic/Dates/JSDate.h"

namespace morvane {

// What every logic operation takes from its caller instead of the system: the date service
// of the student's zone, the clock and the source of record identifiers. Tests pass a fixed
// clock and counting identifiers; the program passes `live`.
struct PlannerContext {
    JSDate dates;
    // Milliseconds since 1970; may be called from any thread.
    std::function<double()> now;
    // A fresh record identifier; may be called from any thread.
    std::function<std::string()> newId;

    // The system clock in whole milliseconds and PlannerIDs::uid of a fresh clock reading.
    [[nodiscard]] static PlannerContext live(const icu::TimeZone& timeZone);

    // toISOString of now(): "2026-03-04T05:06:07.089Z".
    [[nodiscard]] std::string nowISO() const;
    // The local day of now() in the zone of `dates`: "2026-03-04"; "NaN-NaN-NaN" for NaN.
    [[nodiscard]] std::string todayKey() const;
    // How long ago a time value was, for lists: "never" for a falsy value, "just now" under a
    // minute (and for the future), then "5m ago", "3h ago", "2d ago"; "NaNd ago" for no date.
    [[nodiscard]] std::string relTimeISO(JS::Operand value) const;
};

}  // namespace morvane
