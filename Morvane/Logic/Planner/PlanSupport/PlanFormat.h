#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "Morvane/JSON/JS.h"
#include "Morvane/Logic/Dates/JSDate.h"

// The English date, time, length and plural texts that plan notices are built from.
namespace morvane::PlanFormat {

enum class Style { weekdayLong, weekdayShort, monthDay, weekdayMonthDay, shortWeekdayMonthDay };

inline constexpr std::array<std::string_view, 7> weekdaysLong = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                                 "Thursday", "Friday", "Saturday"};
inline constexpr std::array<std::string_view, 7> weekdaysShort = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
inline constexpr std::array<std::string_view, 12> monthsShort = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// "Thursday", "Thu", "Mar 5", "Thursday, Mar 5", "Thu, Mar 5"; "Invalid Date" for NaN.
[[nodiscard]] std::string date(double ms, Style style, const JSDate& dates);
// date() of new Date(value); "" for a falsy value.
[[nodiscard]] std::string fmt(JS::Operand value, Style style, const JSDate& dates);
// "Mar 5" of new Date(value); "" for a falsy value, "Invalid Date" for an unreadable one.
[[nodiscard]] std::string fmtShort(JS::Operand value, const JSDate& dates);

// 545 -> "9:05 AM", 720 -> "12:00 PM".
[[nodiscard]] std::string time(double minutes);
// "9:00 – 10:30 AM", "11:30 AM – 12:15 PM".
[[nodiscard]] std::string timeRange(double a, double b);
// A rounded length: "0m" up to 0, "45m", "2h", "1h 30m"; NaN reads as 0.
[[nodiscard]] std::string dur(double minutes);
// "", "A", "A and B", "A and B and 2 more".
[[nodiscard]] std::string twoAndMore(const std::vector<std::string>& names);
// "tests", "quizzes", "homework", "this type" for "other"; "assignments" for a falsy type.
[[nodiscard]] std::string typePlural(JS::Operand type);

}  // namespace morvane::PlanFormat
