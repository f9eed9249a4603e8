#pragma once

#include <string>

// Minutes as a short duration ("45m", "2h", "1h 30m"), as the plan, the study plans and the
// assignment notes write them.
namespace morvane {

// How a remainder that is not a number reads, which only infinite or NaN minutes give: the
// study plans test it for truth and write the hours alone ("Infinityh"); the plan and the
// assignment notes test r === 0 and write it out ("Infinityh NaNm").
enum class NaNRemainder { hoursOnly, writtenOut };

// Whole minutes m: "0m" for m <= 0, m and "m" below 60, else h = floor(m / 60) and
// r = m % 60 as "2h" or "1h 30m", hours uncapped ("25h").
[[nodiscard]] std::string durationText(double m, NaNRemainder nanRemainder);

}  // namespace morvane
