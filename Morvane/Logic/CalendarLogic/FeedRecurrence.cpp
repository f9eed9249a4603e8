#include "Morvane/Logic/CalendarLogic/FeedRecurrence.h"

#include <array>
#include <cmath>
#include <limits>

#include "Morvane/JSON/JS.h"
#include "Morvane/JSON/Text.h"
#include "Morvane/Logic/Dates/GregorianDays.h"
#include "Morvane/Logic/Dates/JSTime.h"
#include "Morvane/Model/RecordReading.h"

namespace morvane::CalendarLogic {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kDayMillis = 86400000;
constexpr double kWeekMillis = 604800000;

bool isDigit(char16_t unit) { return unit >= u'0' && unit <= u'9'; }

// Math.round: the floor, plus one from a fraction of one half.
double jsRound(double x) { return JS::round(x); }

std::optional<std::string> part(const RuleParams& params, const std::string& name) {
    const auto found = params.find(name);
    if (found == params.end()) return std::nullopt;
    return found->second;
}

// A rule read once: what every day's test needs.
struct Rule {
    std::string freq;
    double interval = 1;
    std::optional<double> untilDay;  // local midnight of the UNTIL day
    std::array<bool, 7> byDays{};
    bool hasByDays = false;  // at least one known weekday
    double count = kNaN;
};

Rule readRule(std::string_view rule, const JSDate& dates, UntilReader until) {
    const RuleParams params = ruleParams(rule);
    Rule r;
    r.freq = text::toUpper(part(params, "FREQ").value_or(""));
    const auto interval = part(params, "INTERVAL");
    double v = parseInt(interval && !interval->empty() ? *interval : "1");
    if (v == 0 || std::isnan(v)) v = 1;
    r.interval = JS::max(1, v);
    if (const auto text = part(params, "UNTIL"); text && !text->empty()) {
        // An UNTIL that is no valid time limits nothing, as a comparison with NaN never holds.
        if (const auto u = until(*text, dates); u && !std::isnan(dates.startOfDay(*u))) r.untilDay = dates.startOfDay(*u);
    }
    if (const auto byDay = part(params, "BYDAY"); byDay && !byDay->empty()) {
        const ICS::Units units = text::toUTF16(*byDay);
        for (const ICS::Slice piece : ICS::split(units, u',')) {
            const auto code = icsDow().find(text::toUpper(text::fromUTF16(stripOrdinal(piece))));
            if (code == icsDow().end()) continue;
            r.byDays[code->second] = true;
            r.hasByDays = true;
        }
    }
    r.count = parseInt(part(params, "COUNT"));
    return r;
}

// The local midnight of a day moved to the Sunday of its week; NaN without fields.
double sundayOf(double t, const JSDate& dates) {
    const auto f = dates.fields(t);
    return f ? JSTime::setDate(dates, t, double(f->day - f->weekday)) : kNaN;
}

// The rule test on local midnights: day0 of the day asked, s0 of the event's first day.
bool occurs(const Rule& rule, const CalEvent& event, double day0, double s0, const JSDate& dates) {
    if (s0 > day0) return false;
    if (rule.untilDay && day0 > *rule.untilDay) return false;
    const double dayDiff = jsRound((day0 - s0) / kDayMillis);
    const auto fd = dates.fields(day0);
    const auto fs = dates.fields(s0);
    if (rule.freq == "DAILY") return std::fmod(dayDiff, rule.interval) == 0;
    if (rule.freq == "WEEKLY") {
        const double weeks = jsRound((sundayOf(day0, dates) - sundayOf(s0, dates)) / kWeekMillis);
        if (!(std::fmod(weeks, rule.interval) == 0) || !fd || !fs) return false;
        return rule.hasByDays ? rule.byDays[fd->weekday] : fd->weekday == fs->weekday;
    }
    if (rule.freq == "MONTHLY") return fd && fs && fd->day == fs->day;
    if (rule.freq == "YEARLY") return fd && fs && fd->month == fs->month && fd->day == fs->day;
    const auto first = dates.fields(event.start);
    return first && fd && first->year == fd->year && first->month == fd->month && first->day == fd->day;
}

// Day numbers of the proleptic calendar, so that counting needs no walk through the days.
std::int64_t dayNumber(const JSDate::Fields& f) { return gregorian::daysFromCivil(f.year, f.month, f.day); }

// How many multiples of n lie in [0, x), negative for negative x, so that differences count a range.
std::int64_t multiplesBelow(std::int64_t x, std::int64_t n) { return gregorian::floorDiv(x + n - 1, n); }

bool isLeap(std::int64_t year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

// Leap years in [0, year).
std::int64_t leapYearsBelow(std::int64_t year) {
    return multiplesBelow(year, 4) - multiplesBelow(year, 100) + multiplesBelow(year, 400);
}

// Months in [0, index) (index = year × 12 + month − 1) that have a day `day`.
std::int64_t monthsWithDayBelow(std::int64_t index, std::int64_t day) {
    const std::int64_t year = gregorian::floorDiv(index, 12), month = gregorian::floorMod(index, 12);
    if (day <= 28) return index;
    if (day == 31) {
        constexpr std::array<int, 12> before = {0, 1, 1, 2, 2, 3, 3, 4, 5, 5, 6, 6};  // 31-day months before
        return year * 7 + before[month];
    }
    // Every month but February has days 29 and 30; February has 29 in leap years.
    const std::int64_t februaries = year + (month > 1 ? 1 : 0);
    std::int64_t without = februaries;
    if (day == 29) without -= leapYearsBelow(year) + (month > 1 && isLeap(year) ? 1 : 0);
    return index - without;
}

// The rule's occurrences on the days from the first day s0 up to, not including, day0 (both
// local midnights, s0 before day0). Counted per frequency rather than by testing every day, so
// an event from long ago answers as fast as a new one; the answers equal those of the day walk.
double occurrencesBefore(const Rule& rule, const CalEvent& event, double s0, double day0, const JSDate& dates) {
    const auto fs = dates.fields(s0);
    auto fe = dates.fields(day0);
    if (!fs || !fe) return 0;
    const std::int64_t first = dayNumber(*fs);
    std::int64_t end = dayNumber(*fe);  // exclusive
    if (rule.untilDay) {
        const auto fu = dates.fields(*rule.untilDay);
        if (!fu) return 0;
        end = std::min(end, dayNumber(*fu) + 1);
    }
    if (end <= first) return 0;
    const std::int64_t days = end - first;
    const auto last = gregorian::civilFromDays(end - 1);
    if (rule.freq == "DAILY") {
        if (rule.interval >= double(days)) return 1;
        return double((days - 1) / std::int64_t(rule.interval) + 1);
    }
    if (rule.freq == "WEEKLY") {
        // Days are numbered from the Sunday of the first week: j = weekday + k, week = j / 7.
        // An interval beyond the last week index acts as that bound: only the first week is active.
        const std::int64_t every = rule.interval >= double(days / 7 + 2) ? days / 7 + 2 : std::int64_t(rule.interval);
        std::array<bool, 7> set = rule.byDays;
        if (!rule.hasByDays) set[fs->weekday] = true;
        const auto below = [&](std::int64_t x) {  // active days among j in [0, x)
            const std::int64_t full = x / 7, rest = x % 7;
            std::int64_t perWeek = 0, inRest = 0;
            for (int d = 0; d < 7; ++d) {
                perWeek += set[d];
                inRest += set[d] && d < rest;
            }
            return multiplesBelow(full, every) * perWeek + (full % every == 0 ? inRest : 0);
        };
        return double(below(fs->weekday + days) - below(fs->weekday));
    }
    if (rule.freq == "MONTHLY") {
        const std::int64_t from = fs->year * 12 + fs->month - 1, to = last.year * 12 + last.month - 1;
        return double(monthsWithDayBelow(to, fs->day) - monthsWithDayBelow(from, fs->day) + (fs->day <= last.day ? 1 : 0));
    }
    if (rule.freq == "YEARLY") {
        // The years whose date (month, day of the start) lies within the range.
        const bool reached = last.month > fs->month || (last.month == fs->month && last.day >= fs->day);
        const std::int64_t lastYear = reached ? last.year : last.year - 1;
        if (lastYear < fs->year) return 0;
        if (fs->month == 2 && fs->day == 29) return double(leapYearsBelow(lastYear + 1) - leapYearsBelow(fs->year));
        return double(lastYear - fs->year + 1);
    }
    const auto start = dates.fields(event.start);
    return start && dayNumber(*start) >= first && dayNumber(*start) < end ? 1 : 0;
}

}  // namespace

CalEvent::CalEvent(const JSONValue& record, const JSDate& dates)
    : start(dates.timeOf(record["start"])), end(dates.timeOf(record["end"])) {
    if (JS::truthy(record["rrule"])) rrule = JS::toString(record["rrule"]);
    for (const JSONValue& x : record::elements(record["exdates"])) exdates.push_back(dates.timeOf(x));
}

const std::unordered_map<std::string, int>& icsDow() {
    static const std::unordered_map<std::string, int> codes = {{"SU", 0}, {"MO", 1}, {"TU", 2}, {"WE", 3},
                                                               {"TH", 4}, {"FR", 5}, {"SA", 6}};
    return codes;
}

RuleParams ruleParams(std::string_view rule) {
    RuleParams params;
    const ICS::Units units = text::toUTF16(rule);
    for (const ICS::Slice piece : ICS::split(units, u';')) {
        const std::size_t equals = piece.find(u'=');
        if (equals == ICS::Slice::npos || equals == 0) continue;
        params.insert_or_assign(text::toUpper(text::fromUTF16(piece.substr(0, equals))),
                                text::fromUTF16(piece.substr(equals + 1)));
    }
    return params;
}

double parseInt(std::optional<std::string_view> text) {
    if (!text) return kNaN;
    const ICS::Units units = text::toUTF16(*text);
    const ICS::Slice trimmed = ICS::trim(units);
    std::size_t i = 0;
    double sign = 1;
    if (i < trimmed.size() && (trimmed[i] == u'-' || trimmed[i] == u'+')) sign = trimmed[i++] == u'-' ? -1 : 1;
    const std::size_t digits = i;
    double value = 0;
    for (; i < trimmed.size() && isDigit(trimmed[i]); ++i) value = value * 10 + (trimmed[i] - u'0');
    return i == digits ? kNaN : sign * value;
}

ICS::Slice stripOrdinal(ICS::Slice units) {
    std::size_t i = !units.empty() && (units[0] == u'+' || units[0] == u'-') ? 1 : 0;
    const std::size_t digits = i;
    while (i < units.size() && isDigit(units[i])) ++i;
    return i == digits ? units : units.substr(i);
}

std::optional<double> calendarUntil(std::string_view until, const JSDate& dates) {
    const auto value = ICS::parseDateValue(until, nullptr, dates);
    return value ? std::optional(value->date) : std::nullopt;
}

bool ruleOccursOn(const CalEvent& event, std::string_view rule, double day, const JSDate& dates, UntilReader until) {
    return occurs(readRule(rule, dates, until), event, dates.startOfDay(day), dates.startOfDay(event.start), dates);
}

bool eventOccursOn(const CalEvent& event, double day, const JSDate& dates, UntilReader until) {
    const double day0 = dates.startOfDay(day);
    const double s0 = dates.startOfDay(event.start);
    if (day0 < s0) return false;
    const auto fd = dates.fields(day0);
    for (const double x : event.exdates) {
        if (!std::isfinite(x) || !fd) continue;
        const auto fx = dates.fields(x);
        if (fx && fx->year == fd->year && fx->month == fd->month && fx->day == fd->day) return false;
    }
    if (!event.rrule) {
        const auto fs = dates.fields(event.start);
        return fs && fd && fs->year == fd->year && fs->month == fd->month && fs->day == fd->day;
    }
    const Rule rule = readRule(*event.rrule, dates, until);
    if (!occurs(rule, event, day0, s0, dates)) return false;
    if (!(rule.count > 0) || !(day0 > s0)) return true;
    return occurrencesBefore(rule, event, s0, day0, dates) < rule.count;
}

}  // namespace morvane::CalendarLogic
