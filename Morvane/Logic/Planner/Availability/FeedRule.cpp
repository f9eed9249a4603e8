#include "Morvane/Logic/Planner/Availability/FeedRule.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "Morvane/JSON/JS.h"
#include "Morvane/JSON/JSNumber.h"
#include "Morvane/Logic/Dates/GregorianDays.h"
#include "Morvane/Logic/Planner/Availability/PlanAvailability.h"

namespace morvane::recurrence {
namespace {

constexpr double kMsPerWeek = 7 * gregorian::kMsPerDayDouble;

std::optional<std::string_view> part(const Params& p, std::string_view name) {
    const auto found = p.find(std::string(name));
    if (found == p.end()) return std::nullopt;
    return found->second;
}

bool sameDate(const std::optional<JSDate::Fields>& a, const std::optional<JSDate::Fields>& b) {
    return a && b && a->year == b->year && a->month == b->month && a->day == b->day;
}

// The local midnight of the Sunday of a day's week; NaN without fields.
double sundayOf(double day0, const std::optional<JSDate::Fields>& f, const JSDate& dates) {
    return f ? dates.addDays(day0, -f->weekday) : kNaN;
}

// The rule test on local midnights: day0 of the day asked, s0 of the first start's day.
bool occurs(const Rule& rule, double start, double day0, double s0, const JSDate& dates) {
    if (s0 > day0) return false;
    if (rule.untilDay && day0 > *rule.untilDay) return false;
    // Rounded, so days shortened or lengthened by a clock change count as one.
    const double dayDiff = JS::round((day0 - s0) / gregorian::kMsPerDayDouble);
    const auto fd = dates.fields(day0);
    const auto fs = dates.fields(s0);
    if (rule.freq == "DAILY") return std::fmod(dayDiff, rule.interval) == 0;
    if (rule.freq == "WEEKLY") {
        const double weeks = JS::round((sundayOf(day0, fd, dates) - sundayOf(s0, fs, dates)) / kMsPerWeek);
        if (!(std::fmod(weeks, rule.interval) == 0) || !fd || !fs) return false;
        return rule.byDays.any() ? rule.byDays.test(static_cast<std::size_t>(fd->weekday)) : fd->weekday == fs->weekday;
    }
    if (rule.freq == "MONTHLY") return fd && fs && fd->day == fs->day;
    if (rule.freq == "YEARLY") return fd && fs && fd->month == fs->month && fd->day == fs->day;
    return sameDate(dates.fields(start), fd);
}

// Day numbers of the proleptic calendar, so that counting needs no walk through the days.
std::int64_t dayNumber(const JSDate::Fields& f) {
    return gregorian::daysFromCivil(f.year, f.month, f.day);
}

// How many multiples of n lie in [0, x), negative for negative x, so that differences count a range.
std::int64_t multiplesBelow(std::int64_t x, std::int64_t n) {
    return gregorian::floorDiv(x + n - 1, n);
}

bool isLeap(std::int64_t year) {
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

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
double occurrencesBefore(const Rule& rule, double start, double s0, double day0, const JSDate& dates) {
    const auto fs = dates.fields(s0);
    const auto fe = dates.fields(day0);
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
        std::bitset<7> set = rule.byDays;
        if (set.none()) set.set(static_cast<std::size_t>(fs->weekday));
        const auto below = [&](std::int64_t x) {  // active days among j in [0, x)
            const std::int64_t full = x / 7, rest = x % 7;
            std::int64_t inRest = 0;
            for (std::size_t d = 0; d < 7; ++d) inRest += set.test(d) && std::int64_t(d) < rest;
            return multiplesBelow(full, every) * std::int64_t(set.count()) + (full % every == 0 ? inRest : 0);
        };
        return double(below(fs->weekday + days) - below(fs->weekday));
    }
    if (rule.freq == "MONTHLY") {
        const std::int64_t from = fs->year * 12 + fs->month - 1, to = last.year * 12 + last.month - 1;
        return double(monthsWithDayBelow(to, fs->day) - monthsWithDayBelow(from, fs->day) +
                      (fs->day <= last.day ? 1 : 0));
    }
    if (rule.freq == "YEARLY") {
        // The years whose date (month, day of the start) lies within the range.
        const bool reached = last.month > fs->month || (last.month == fs->month && last.day >= fs->day);
        const std::int64_t lastYear = reached ? last.year : last.year - 1;
        if (lastYear < fs->year) return 0;
        if (fs->month == 2 && fs->day == 29) return double(leapYearsBelow(lastYear + 1) - leapYearsBelow(fs->year));
        return double(lastYear - fs->year + 1);
    }
    const auto first0 = dates.fields(start);
    return first0 && dayNumber(*first0) >= first && dayNumber(*first0) < end ? 1 : 0;
}

}  // namespace

Params params(std::string_view rule) {
    Params p;
    std::size_t from = 0;
    while (from <= rule.size()) {
        const std::size_t semicolon = std::min(rule.find(';', from), rule.size());
        const std::string_view piece = rule.substr(from, semicolon - from);
        from = semicolon + 1;
        const std::size_t equals = piece.find('=');
        if (equals == std::string_view::npos || equals == 0) continue;
        p.insert_or_assign(text::toUpper(piece.substr(0, equals)), std::string(piece.substr(equals + 1)));
    }
    return p;
}

Rule read(std::string_view text, const JSDate& dates, const Readers& readers) {
    const Params p = params(text);
    Rule rule;
    rule.freq = text::toUpper(part(p, "FREQ").value_or(""));
    // A missing or empty INTERVAL reads as "1"; 0, negative and unreadable ones become 1.
    const auto interval = part(p, "INTERVAL");
    const double every = readers.integer(interval && !interval->empty() ? *interval : "1");
    rule.interval = JS::max(1, every == 0 || std::isnan(every) ? 1 : every);
    if (const auto until = part(p, "UNTIL"); until && !until->empty()) {
        // An UNTIL that is no valid time limits nothing, as a comparison with NaN never holds.
        if (const auto u = readers.until(*until, dates); u && !std::isnan(dates.startOfDay(*u))) {
            rule.untilDay = dates.startOfDay(*u);
        }
    }
    if (const auto byDay = part(p, "BYDAY"); byDay && !byDay->empty()) {
        std::size_t from = 0;
        while (from <= byDay->size()) {
            const std::size_t comma = std::min(byDay->find(',', from), byDay->size());
            const std::string code = text::toUpper(withoutOrdinal(byDay->substr(from, comma - from)));
            from = comma + 1;
            for (const auto& [name, number] : PlanAvailability::icsDOW) {
                if (code == name) rule.byDays.set(static_cast<std::size_t>(number));
            }
        }
    }
    if (const auto count = part(p, "COUNT")) rule.count = readers.integer(*count);
    return rule;
}

bool occursOn(const Rule& rule, double start, double day, const JSDate& dates) {
    return occurs(rule, start, dates.startOfDay(day), dates.startOfDay(start), dates);
}

bool eventOccursOn(std::optional<std::string_view> text, double start, std::span<const double> exdates, double day,
                   const JSDate& dates, const Readers& readers) {
    const double day0 = dates.startOfDay(day);
    const double s0 = dates.startOfDay(start);
    if (day0 < s0) return false;
    const auto fd = dates.fields(day0);
    for (const double x : exdates) {
        if (std::isfinite(x) && sameDate(dates.fields(x), fd)) return false;
    }
    if (!text) return sameDate(dates.fields(start), fd);
    const Rule rule = read(*text, dates, readers);
    if (!occurs(rule, start, day0, s0, dates)) return false;
    if (!(rule.count > 0) || !(day0 > s0)) return true;
    return occurrencesBefore(rule, start, s0, day0, dates) < rule.count;
}

}  // namespace morvane::recurrence
