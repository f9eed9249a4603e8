#pragma once

#include <initializer_list>
#include <span>
#include <string_view>

// JavaScript's number functions as the study-plan screens call them, result for result.
namespace morvane::StudyPlans {

// parseInt(text, 10): leading white space skipped (the ECMAScript set: U+0009 to U+000D,
// U+FEFF, U+2028, U+2029 and category Zs; not U+0085), one sign, then the longest run of
// ASCII digits, rounded to the nearest double. "  42abc" -> 42, "-0" -> -0, "0x1A" -> 0,
// "3.9" -> 3, "" and "-" -> NaN; a run beyond the double range gives Infinity.
[[nodiscard]] double jsParseInt(std::string_view text);

// Whether a scalar is white space to parseInt and Number(): unlike JS::jsWhitespace, U+0085
// is not.
[[nodiscard]] bool ecmaWhitespace(char32_t scalar);

// Math.min(...values): NaN wins, -0 is below +0, no values give +Infinity.
[[nodiscard]] double jsMin(std::span<const double> values);
// Math.max(...values): NaN wins, +0 is above -0, no values give -Infinity.
[[nodiscard]] double jsMax(std::span<const double> values);

[[nodiscard]] inline double jsMin(std::initializer_list<double> values) { return jsMin(std::span(values)); }
[[nodiscard]] inline double jsMax(std::initializer_list<double> values) { return jsMax(std::span(values)); }

}  // namespace morvane::StudyPlans
