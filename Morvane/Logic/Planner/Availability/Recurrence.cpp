#include <bitset>
#include <cmath>
#include <limits>

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "Morvane/Logic/Dates/GregorianDays.h"
#include "Morvane/Logic/Planner/Availability/PlanAvailability.h"
#include "Morvane/Logic/Planner/PlanSupport/PlanJS.h"
#include "Morvane/Model/RecordReading.h"

namespace morvane::PlanAvailability {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kMsPerDay = 86400000;
constexpr double kMsPerWeek = 604800000;

using Weekdays = std::bitset<7>;

// toUpperCase(): "byday" -> "BYDAY", and as in JavaScript "\u0131nterval" (dotless i) -> "INTERVAL".
std::string upper(std::string_view text) {
    std::string out(text);
    if (text::isASCII(text)) {
        for (char& c : out) {
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 0x20);
        }
        return out;
    }
    out.clear();
    icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())))
        .toUpper(icu::Locale::getRoot())
        .toUTF8String(out);
    return out;
}

std::optional<int> weekdayCode(std::string_view code) {
    for (const auto& [name, number] : icsDOW) {
        if (code == name) return number;
    }
    return std::nullopt;
}

// The weekdays of a BYDAY value; "1MO", "-1FR" and "+2TU" count as plain weekdays.
Weekdays byDayList(std::string_view value) {
    Weekdays days;
    std::size_t start = 0;
    while (start <= value.size()) {
        const std::size_t comma = std::min(value.find(',', start), value.size());
        std::string_view piece = value.substr(start, comma - start);
        std::size_t i = (!piece.empty() && (piece[0] == '+' || piece[0] == '-')) ? 1 : 0;
        std::size_t digits = i;
        while (digits < piece.size() && piece[digits] >= '0' && piece[digits] <= '9') ++digits;
        if (digits > i) piece.remove_prefix(digits);
        if (const auto day = weekdayCode(upper(piece))) days.set(static_cast<std::size_t>(*day));
        start = comma + 1;
    }
    return days;
}

std::optional<std::string> param(const RuleParams& p, std::string_view name) {
    const auto found = p.find(std::string(name));
    if (found == p.end()) return std::nullopt;
    return found->second;
}

bool sameDate(const std::optional<JSDate::Fields>& a, const std::optional<JSDate::Fields>& b) {
    return a && b && a->year == b->year && a->month == b->month && a->day == b->day;
}

// The parts of a rule that decide its occurrences on and after the first start's day.
struct Rule {
    std::string freq;
    double interval = 1;
    bool hasByDay = false;
    Weekdays byDay;
};

Rule readRule(const RuleParams& p) {
    Rule rule;
    rule.freq = upper(param(p, "FREQ").value_or(""));
    std::string interval = param(p, "INTERVAL").value_or("");
    if (interval.empty()) interval = "1";
    rule.interval = PlanJS::max(1, PlanJS::orElse(PlanJS::parseInt(interval), [] { return 1; }));
    if (const auto byDay = param(p, "BYDAY"); byDay && !byDay->empty()) {
        rule.hasByDay = true;
        rule.byDay = byDayList(*byDay);
    }
    return rule;
}

std::int64_t civilDay(const JSDate::Fields& f) { return gregorian::daysFromCivil(f.year, f.month, f.day); }

// Leap years in [0, year) of the proleptic calendar; negative below 0, so that differences
// count the leap years of any span.
std::int64_t leapYearsBefore(std::int64_t year) {
    const auto ceilDiv = [](std::int64_t a, std::int64_t b) { return -gregorian::floorDiv(-a, b); };
    return ceilDiv(year, 4) - ceilDiv(year, 100) + ceilDiv(year, 400);
}

bool isLeap(std::int64_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// Months with index in [0, month) (index = year * 12 + month - 1) that have a day `dayOfMonth`.
std::int64_t monthsHaving(std::int64_t dayOfMonth, std::int64_t month) {
    const std::int64_t year = gregorian::floorDiv(month, 12);
    const std::int64_t rest = month - year * 12;
    const std::int64_t februaries = year + (rest > 1 ? 1 : 0);
    if (dayOfMonth <= 28) return month;
    if (dayOfMonth == 29) {
        const std::int64_t leapFebruaries = leapYearsBefore(year) + (rest > 1 && isLeap(year) ? 1 : 0);
        return month - (februaries - leapFebruaries);
    }
    if (dayOfMonth == 30) return month - februaries;
    // January, March, May, July, August, October and December.
    constexpr std::int64_t kLongBefore[12] = {0, 1, 1, 2, 2, 3, 3, 4, 5, 5, 6, 6};
    return year * 7 + kLongBefore[rest];
}

// How many days of [first, last] (civil day numbers, first being the first start's day) the
// rule yields: what a walk from the first start would count, in closed form per frequency.
double occurrencesThrough(const Rule& rule, const JSDate::Fields& s, const JSDate::Fields& last) {
    const std::int64_t first = civilDay(s);
    const std::int64_t end = civilDay(last);
    if (rule.freq == "DAILY") return std::floor(static_cast<double>(end - first) / rule.interval) + 1;
    if (rule.freq == "WEEKLY") {
        const Weekdays days = rule.byDay.any() ? rule.byDay : Weekdays().set(static_cast<std::size_t>(s.weekday));
        const std::int64_t lastWeek = (end - last.weekday - (first - s.weekday)) / 7;
        const double weeks = std::floor(static_cast<double>(lastWeek) / rule.interval) + 1;
        double total = weeks * static_cast<double>(days.count());
        for (std::int64_t w = 0; w < 7; ++w) {
            if (!days.test(static_cast<std::size_t>(w))) continue;
            if (w < s.weekday) total -= 1;  // before the first start in its week
            if (w > last.weekday && std::fmod(static_cast<double>(lastWeek), rule.interval) == 0) total -= 1;
        }
        return total;
    }
    const bool lastReached = last.month > s.month || (last.month == s.month && last.day >= s.day);
    if (rule.freq == "MONTHLY") {
        const std::int64_t firstMonth = s.year * 12 + s.month - 1;
        const std::int64_t lastMonth = last.year * 12 + last.month - 1;
        return static_cast<double>(monthsHaving(s.day, lastMonth) - monthsHaving(s.day, firstMonth) +
                                   (s.day <= last.day ? 1 : 0));
    }
    if (rule.freq == "YEARLY") {
        const std::int64_t lastYear = lastReached ? last.year : last.year - 1;
        if (s.month == 2 && s.day == 29) return static_cast<double>(leapYearsBefore(lastYear + 1) - leapYearsBefore(s.year));
        return static_cast<double>(lastYear - s.year + 1);
    }
    return 1;  // other frequencies occur on the first start's date alone
}

}  // namespace

Event::Event(const JSONValue& raw, const JSDate& dates) : start(kNaN), end(kNaN) {
    if (!raw.isObject()) return;
    start = dates.timeOf(raw["start"]);
    end = dates.timeOf(raw["end"]);
    rrule = raw["rrule"];
    for (const JSONValue& x : record::elements(raw["exdates"])) exdates.push_back(dates.timeOf(x));
}

RuleParams ruleParams(JS::Operand rrule) {
    RuleParams params;
    const std::string text = JS::toString(rrule);
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t semicolon = std::min(text.find(';', start), text.size());
        const std::string_view piece = std::string_view(text).substr(start, semicolon - start);
        start = semicolon + 1;
        const std::size_t equals = piece.find('=');
        if (piece.empty() || equals == std::string_view::npos || equals == 0) continue;
        params[upper(piece.substr(0, equals))] = std::string(piece.substr(equals + 1));
    }
    return params;
}

std::optional<double> parseICSDate(std::string_view text, bool allDayParam, const JSDate& dates) {
    const std::string trimmed = JS::trim(text);
    const std::string_view t = trimmed;
    const auto digits = [&](std::size_t from, std::size_t count) {
        for (std::size_t i = from; i < from + count; ++i) {
            if (t[i] < '0' || t[i] > '9') return false;
        }
        return true;
    };
    const bool dateOnly = t.size() == 8;
    const bool withTime = (t.size() == 15 || (t.size() == 16 && t[15] == 'Z')) && t[8] == 'T' && digits(9, 6);
    if (!(dateOnly || withTime) || !digits(0, 8)) return std::nullopt;
    const auto number = [&](std::size_t from, std::size_t count) {
        std::int64_t value = 0;
        for (std::size_t i = from; i < from + count; ++i) value = value * 10 + (t[i] - '0');
        return value;
    };
    const std::int64_t year = number(0, 4), month = number(4, 2), day = number(6, 2);
    if (allDayParam || dateOnly) return dates.local(year, month, day, 0, 0, 0, 0) + 0.0;
    const std::int64_t hour = number(9, 2), minute = number(11, 2), second = number(13, 2);
    if (t.size() == 16) return JSDate::utc(year, month, day, hour, minute, second, 0);
    return dates.local(year, month, day, hour, minute, second, 0) + 0.0;
}

bool ruleOccursOn(const Event& ev, double day, const JSDate& dates) {
    const double d = dates.startOfDay(day);
    const double s = dates.startOfDay(ev.start);
    if (d < s) return false;
    const RuleParams p = ruleParams(ev.rrule);
    const Rule rule = readRule(p);
    if (const auto until = param(p, "UNTIL"); until && !until->empty()) {
        if (const auto u = parseICSDate(*until, false, dates); u && dates.startOfDay(*u) < d) return false;
    }
    const double dayDiff = JS::round((d - s) / kMsPerDay);
    const auto fd = dates.fields(d);
    const auto fs = dates.fields(s);
    if (rule.freq == "DAILY") return PlanJS::mod(dayDiff, rule.interval) == 0;
    if (rule.freq == "WEEKLY") {
        if (!fd || !fs) return false;
        const double weekStartD = dates.addDays(d, -fd->weekday);
        const double weekStartS = dates.addDays(s, -fs->weekday);
        const double weeks = JS::round((weekStartD - weekStartS) / kMsPerWeek);
        if (PlanJS::mod(weeks, rule.interval) != 0) return false;
        if (rule.hasByDay && rule.byDay.any()) return rule.byDay.test(static_cast<std::size_t>(fd->weekday));
        return fd->weekday == fs->weekday;
    }
    if (rule.freq == "MONTHLY") return fd && fs && fd->day == fs->day;
    if (rule.freq == "YEARLY") return fd && fs && fd->day == fs->day && fd->month == fs->month;
    return sameDate(dates.fields(ev.start), fd);
}

bool eventOccursOn(const Event& ev, double day, const JSDate& dates) {
    const double d = dates.startOfDay(day);
    const double s = dates.startOfDay(ev.start);
    if (s > d) return false;
    const auto fd = dates.fields(d);
    for (const double x : ev.exdates) {
        if (std::isfinite(x) && sameDate(dates.fields(x), fd)) return false;
    }
    if (!JS::truthy(ev.rrule)) return sameDate(dates.fields(ev.start), fd);
    if (!ruleOccursOn(ev, d, dates)) return false;
    const RuleParams p = ruleParams(ev.rrule);
    const auto countText = param(p, "COUNT");
    const double count = countText ? PlanJS::parseInt(*countText) : kNaN;
    if (!(count > 0) || !(d > s)) return true;
    // Occurrences on the days before d, excluded ones included. The rule occurs on d, so an
    // UNTIL does not cut any earlier day.
    const auto fs = dates.fields(s);
    const auto dayBefore = dates.fields(dates.addDays(d, -1));
    if (!fs || !dayBefore) return true;
    return occurrencesThrough(readRule(p), *fs, *dayBefore) < count;
}

}  // namespace morvane::PlanAvailability
