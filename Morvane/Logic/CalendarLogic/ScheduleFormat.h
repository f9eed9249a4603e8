#pragma once

#include <cstdint>
#include <string>

#include "Morvane/JSON/JS.h"

// The labels of the calendar and schedule views.
namespace morvane::CalendarLogic {

// Minutes from midnight as an hour mark: 0 -> "12 AM", 90 -> "1 AM", 780 -> "1 PM",
// 1440 -> "12 AM", NaN -> "12 AM", -30 -> "-1 AM".
[[nodiscard]] std::string hourLabel(double minutes);

// Minutes as "45m", "1h", "1h 30m"; "0m" for nothing, zero and less. A stored value is read as
// JavaScript reads a number: true 1, "90" 90, an object NaN ("NaNh").
[[nodiscard]] std::string fmtDur(JS::Operand minutes);
[[nodiscard]] std::string fmtDur(double minutes);

// x.toFixed(1) as a number and as text: 2.25 -> 2.3, 1.45 -> 1.4 (the double lies below 1.45),
// -0.04 -> -0 and "-0.0". Rounded on the exact value of the double, never on 10 × x.
[[nodiscard]] double toFixed1(double x);
[[nodiscard]] std::string toFixed1String(double x);

// Ten times a magnitude, rounded half up on its exact value. Magnitudes of 2^63 / 10 and above
// are whole numbers the result cannot hold; the callers do not pass them.
[[nodiscard]] std::int64_t tenths(double x);

}  // namespace morvane::CalendarLogic
