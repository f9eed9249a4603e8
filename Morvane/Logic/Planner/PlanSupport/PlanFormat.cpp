/*
 * Builds the short English texts for dates, times, lengths and lists. Stored values pass a falsy
 * check and a conversion to milliseconds before date() formats them, while times of day and
 * lengths are handed to shared helpers.
 */
#include "Morvane/Logic/Planner/PlanSupport/PlanFormat.h"

#include <cmath>

#include "Morvane/JSON/JSNumber.h"
#include "Morvane/JSON/Text.h"
#include "Morvane/Logic/DurationText.h"
#include "Morvane/Logic/SessionPushes.h"

namespace morvane::PlanFormat {

std::string date(double ms, Style style, const JSDate& dates) {
    const auto f = dates.fields(ms);
    if (!f) return "Invalid Date";
    const std::string weekdayLong(weekdaysLong[f->weekday]);
    const std::string weekdayShort(weekdaysShort[f->weekday]);
    // Months count from 1 and the table from 0: month 3 reads entry 2, "Mar". Weekdays already
    // count from 0, Sunday.
    const std::string monthDay = std::string(monthsShort[f->month - 1]) + " " + std::to_string(f->day);
    switch (style) {
        case Style::weekdayLong:
            return weekdayLong;
        case Style::weekdayShort:
            return weekdayShort;
        case Style::monthDay:
            return monthDay;
        case Style::weekdayMonthDay:
            return weekdayLong + ", " + monthDay;
        case Style::shortWeekdayMonthDay:
            return weekdayShort + ", " + monthDay;
    }
    return monthDay;
}

std::string fmt(JS::Operand value, Style style, const JSDate& dates) {
    // Zero is falsy too, so a stored 0 gives "" and not the epoch's date.
    if (!JS::truthy(value)) return "";
    return date(dates.timeOf(value), style, dates);
}

std::string fmtShort(JS::Operand value, const JSDate& dates) {
    if (!JS::truthy(value)) return "";
    return date(dates.timeOf(value), Style::monthDay, dates);
}

std::string time(double minutes) {
    return SessionPushes::fmtTime(minutes);
}

std::string timeRange(double a, double b) {
    return SessionPushes::fmtTimeRange(a, b);
}

std::string dur(double minutes) {
    const double m = JS::round(minutes);
    // 89.6 rounds to 90 and reads "1h 30m"; NaN is replaced first, so it reads "0m".
    return durationText(std::isnan(m) ? 0 : m, NaNRemainder::writtenOut);
}

std::string twoAndMore(const std::vector<std::string>& names) {
    std::string out;
    // Only the first two names are written out; with four, the remainder is 4 - 2, giving "A and B
    // and 2 more".
    for (std::size_t i = 0; i < names.size() && i < 2; ++i) out += (i ? " and " : "") + names[i];
    if (names.size() > 2) out += " and " + std::to_string(names.size() - 2) + " more";
    return out;
}

std::string typePlural(JS::Operand type) {
    const std::string t = JS::truthy(type) ? JS::toString(type) : "assignment";
    // These types do not take the plain "s" that turns "test" into "tests".
    if (text::equal(t, "quiz")) return "quizzes";
    if (text::equal(t, "homework")) return "homework";
    if (text::equal(t, "other")) return "this type";
    return t + "s";
}

}  // namespace morvane::PlanFormat
