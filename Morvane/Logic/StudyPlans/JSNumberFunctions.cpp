#include "Morvane/Logic/StudyPlans/JSNumberFunctions.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

#include <unicode/uchar.h>

#include "Morvane/JSON/ASCII.h"
#include "Morvane/JSON/JS.h"
#include "Morvane/JSON/Text.h"
#include "Morvane/Logic/Timer/JSNumbers.h"

namespace morvane::StudyPlans {

bool ecmaWhitespace(char32_t scalar) {
    if (scalar >= 0x09 && scalar <= 0x0D) return true;
    if (scalar == 0xFEFF || scalar == 0x2028 || scalar == 0x2029) return true;
    return u_charType(static_cast<UChar32>(scalar)) == U_SPACE_SEPARATOR;
}

double jsParseInt(std::string_view text) {
    std::size_t position = 0;
    while (position < text.size()) {
        std::size_t next = position;
        if (!ecmaWhitespace(text::nextScalar(text, next))) break;
        position = next;
    }
    double sign = 1;
    if (position < text.size() && (text[position] == '-' || text[position] == '+')) {
        if (text[position] == '-') sign = -1;
        ++position;
    }
    const std::size_t first = position;
    while (position < text.size() && ascii::isDigit(text[position])) ++position;
    if (position == first) return std::numeric_limits<double>::quiet_NaN();
    // strtod rounds a decimal run of any length correctly and overflows to HUGE_VAL.
    const std::string digits(text.substr(first, position - first));
    return sign * std::strtod(digits.c_str(), nullptr);
}

// Math.min and Math.max of two values applied along the list; the first NaN ends the walk.
double jsMin(std::span<const double> values) {
    double current = std::numeric_limits<double>::infinity();
    for (double value : values) {
        current = JS::min(current, value);
        if (std::isnan(current)) break;
    }
    return current;
}

double jsMax(std::span<const double> values) {
    double current = -std::numeric_limits<double>::infinity();
    for (double value : values) {
        current = JS::max(current, value);
        if (std::isnan(current)) break;
    }
    return current;
}

}  // namespace morvane::StudyPlans
