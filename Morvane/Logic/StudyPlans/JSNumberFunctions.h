#pragma once

#include <initializer_list>
#include <span>
#include <string_view>

#include "Morvane/JSON/JS.h"

// JavaScript's number functions as the study-plan screens call them, result for result.
namespace morvane::StudyPlans {

// parseInt(text, 10) after JavaScript's own white space (U+0009 to U+000D, U+FEFF, U+2028,
// U+2029 and category Zs; not U+0085): "  42abc" -> 42, "-0" -> -0, "0x1A" -> 0, "3.9" -> 3,
// "" and "-" -> NaN; a run beyond the double range gives Infinity.
[[nodiscard]] inline double jsParseInt(std::string_view text) {
    return JS::parseDecimalInt(text, JS::ecmaWhitespace);
}

// Math.min(...values) and Math.max(...values): NaN wins, -0 is below +0, no values give
// +Infinity and -Infinity.
[[nodiscard]] inline double jsMin(std::span<const double> values) {
    return JS::minOf(values);
}
[[nodiscard]] inline double jsMax(std::span<const double> values) {
    return JS::maxOf(values);
}
[[nodiscard]] inline double jsMin(std::initializer_list<double> values) {
    return JS::minOf(std::span(values));
}
[[nodiscard]] inline double jsMax(std::initializer_list<double> values) {
    return JS::maxOf(std::span(values));
}

}  // namespace morvane::StudyPlans
