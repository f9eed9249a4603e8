/*
 * Splits minutes into hours and a remainder, so 90 gives 1 and 30.
 */
#include "Morvane/Logic/DurationText.h"

#include <cmath>

#include "Morvane/JSON/JSNumber.h"

namespace morvane {

std::string durationText(double m, NaNRemainder nanRemainder) {
    // NaN fails both comparisons and, like infinity, reaches the division below.
    if (m <= 0) return "0m";
    if (m < 60) return jsNumberString(m) + "m";
    const double h = std::floor(m / 60);
    const double r = std::fmod(m, 60);
    if (r == 0 || (std::isnan(r) && nanRemainder == NaNRemainder::hoursOnly)) return jsNumberString(h) + "h";
    return jsNumberString(h) + "h " + jsNumberString(r) + "m";
}

}  // namespace morvane
