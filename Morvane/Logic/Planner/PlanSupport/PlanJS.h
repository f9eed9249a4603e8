#pragma once

#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "Morvane/JSON/JS.h"
#include "Morvane/JSON/JSONValue.h"

// The planner web application's numeric and text expressions, reproduced exactly: the plan
// code reads settings and sessions of any kind and must land where the page lands.
namespace morvane::PlanJS {

// parseInt(x, 10): trimmed, one sign, then ASCII digits only. "  42px" -> 42, "0x1F" -> 0,
// "1e3" -> 1, "-0" -> -0, "+-3" and "" -> NaN.
[[nodiscard]] double parseInt(std::string_view text);
// parseInt(String(value), 10); NaN for no value, null and booleans; 12.7 -> 12.
[[nodiscard]] double parseInt(JS::Operand value);

// a || b on numbers: a unless it is 0 or NaN; `b` is evaluated only then.
template <typename Fallback>
[[nodiscard]] double orElse(double a, Fallback&& b) {
    return (a == 0 || a != a) ? static_cast<double>(b()) : a;
}

// Math.max / Math.min: the first NaN wins; +0 beats -0 for max and -0 beats +0 for min;
// no argument gives -Infinity (max) and +Infinity (min).
using JS::maxOf;
using JS::minOf;
[[nodiscard]] inline double max(std::initializer_list<double> values) {
    return maxOf(std::span(values.begin(), values.size()));
}
[[nodiscard]] inline double min(std::initializer_list<double> values) {
    return minOf(std::span(values.begin(), values.size()));
}
template <typename... Numbers>
[[nodiscard]] double max(Numbers... values) {
    return max({static_cast<double>(values)...});
}
template <typename... Numbers>
[[nodiscard]] double min(Numbers... values) {
    return min({static_cast<double>(values)...});
}

// a % b: the sign of a; NaN for b = 0.
[[nodiscard]] double mod(double a, double b);
// Math.floor.
[[nodiscard]] double floor(double x);

// "HH:MM" to minutes: (Number(h) || 0) * 60 + (Number(m) || 0), so unreadable text gives 0,
// never NaN: "9" -> 540, "7:5" -> 425, "10:30:15" -> 630, "abc" -> 0, no value -> 0.
[[nodiscard]] double toMin(std::string_view text);
[[nodiscard]] double toMin(JS::Operand value);

// Minutes to "HH:MM" with each part padded to two: 545 -> "09:05", 1440 -> "24:00",
// 90.5 -> "01:30.5".
[[nodiscard]] std::string minToHHMM(double minutes);

// a < b on texts: by UTF-16 code units.
[[nodiscard]] bool codeUnitLess(std::string_view a, std::string_view b);

// The order of plan sessions: "dayKey" texts by en-US localeCompare (-1 or 1 when they
// differ), else Number(a.start) - Number(b.start), NaN for a missing start.
[[nodiscard]] double dayThenStart(const JSONValue& a, const JSONValue& b);

}  // namespace morvane::PlanJS

namespace morvane::JS {

// Math.ceil: -0.5 -> -0, NaN -> NaN.
[[nodiscard]] double ceil(double x);

}  // namespace morvane::JS
