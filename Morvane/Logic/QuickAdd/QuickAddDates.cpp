// Due dates and times of a typed line: each recogniser tries its phrase forms in a fixed order
// and reports the first that matches.
#include <cmath>

#include "Morvane/JSON/JS.h"
#include "Morvane/JSON/JSStableSort.h"
#include "Morvane/JSON/Text.h"
#include "Morvane/Logic/QuickAdd/QuickAdd.h"
#include "Morvane/Logic/QuickAdd/QuickAddText.h"

namespace morvane::QuickAdd {
namespace {

// Calendar order matters: parseDate passes a name's position straight to makeDay as a zero-based
// month, and monthRE takes each name's first three letters as its short form.
const std::vector<std::string>& monthNames() {
    static const std::vector<std::string> names = {"january",   "february", "march",    "april",
                                                   "may",       "june",     "july",     "august",
                                                   "september", "october",  "november", "december"};
    return names;
}

// Date treats years 0 to 99 as 1900 to 1999.
double fullYear(double y) {
    // A stated year of 25 becomes 1925. NaN fails both comparisons and is returned unchanged.
    const double t = std::trunc(y);
    return t >= 0 && t <= 99 ? t + 1900 : y;
}

}  // namespace

// Sunday comes first so that a row's index can be subtracted from clock.weekday's number in
// parseDate. The spellings are lower case because dayIndex compares them with lower-cased input.
const std::vector<std::vector<std::string>>& dayNames() {
    static const std::vector<std::vector<std::string>> names = {
        {"sunday", "sun"},
        {"monday", "mon"},
        {"tuesday", "tues", "tue"},
        {"wednesday", "weds", "wed"},
        {"thursday", "thurs", "thur", "thu"},
        {"friday", "fri"},
        {"saturday", "sat"},
    };
    return names;
}

// Alternation of every day spelling, longest first, since a regex tries its branches from left to
// right and "tue" would otherwise be tried before "tuesday". It holds no groups of its own, so the
// group numbers of the patterns built around it stay fixed.
const std::string& dayRE() {
    static const std::string pattern = [] {
        std::vector<std::string> all;
        for (const auto& day : dayNames()) all.insert(all.end(), day.begin(), day.end());
        const auto sorted = jsStableSorted(all, [](const std::string& a, const std::string& b) {
            // The lengths become doubles before the subtraction; unsigned sizes would wrap instead
            // of going negative.
            return double(text::utf16Length(b)) - double(text::utf16Length(a));
        });
        std::string joined;
        for (const std::string& name : sorted) joined += (joined.empty() ? "" : "|") + name;
        return joined;
    }();
    return pattern;
}

const std::string& monthRE() {
    static const std::string pattern = [] {
        std::string joined;
        for (const std::string& name : monthNames())
            joined += (joined.empty() ? "" : "|") + name + "|" + name.substr(0, 3);
        // "sept" is neither a full name nor a three-letter cut, so it is added by hand. parseDate
        // later cuts it to "sep" to find the month.
        return joined + "|sept";
    }();
    return pattern;
}

// Tested against the lower-cased text in front of a numeric date. The closing anchor makes the
// counting word touch the number: "problems 3/4" is caught, "problems due 3/4" is not.
const JSRegex& countedRE() {
    static const JSRegex re(R"(\b(?:p|pg|pgs|page|pages|ch|chapter|chapters|problem|problems|q|qs|no|number|#)\.?\s*$)",
                            false);
    return re;
}

// Tested against the lower-cased text right after a numeric date. The word boundary keeps "3/4
// offer" from counting as "3/4 of".
const JSRegex& fractionRE() {
    static const JSRegex re(R"(^\s*(?:page|pages|pg|of|sheet|sheets)\b)", false);
    return re;
}

// Gives 0 for Sunday to 6 for Saturday, or -1 for an unknown name. parseDate passes in text
// captured by dayRE, so its weekday arithmetic does not meet the -1.
int Parser::dayIndex(std::string_view name) const {
    const std::string lower = text::toLower(name);
    for (std::size_t i = 0; i < dayNames().size(); ++i) {
        for (const std::string& n : dayNames()[i])
            if (n == lower) return int(i);
    }
    return -1;
}

// Reports hour and minute on a 24-hour clock with the matched span, which takes in a leading "at",
// "by" or "@". Forms are tried by kind, not by position, so an am/pm time later in the line beats
// an earlier "noon".
std::optional<Parser::TimeHit> Parser::parseTime(std::string_view text) const {
    static const JSRegex clock(R"((?:\b(?:at|by)\s+|@\s*)?\b(\d{1,2})(?::(\d{2}))?\s*(am|pm)\b)", true);
    static const JSRegex noon(R"(\bnoon\b)", true);
    static const JSRegex midnight(R"(\bmidnight\b)", true);
    static const JSRegex bare(R"((?:\b(?:at|by)\s+|@\s*)(\d{1,2}):(\d{2})\b)", true);
    if (const auto m = clock.firstMatch(text)) {
        const double pm = text::toLower(groupText(*m, 3)) == "pm" ? 12 : 0;
        // The remainder by 12 turns a typed 12 into 0 before the pm offset is added: "12am" gives
        // 0, "12pm" gives 12 and "5pm" gives 17.
        return TimeHit{std::fmod(groupNumber(*m, 1), 12) + pm, m->groups[2] ? groupNumber(*m, 2) : 0, *m};
    }
    if (const auto m = noon.firstMatch(text)) return TimeHit{12, 0, *m};
    // Midnight is the last minute of the day, so a deadline stays on its own date instead of
    // moving to the start of the next.
    if (const auto m = midnight.firstMatch(text)) return TimeHit{23, 59, *m};
    // A bare "5:30" could be a score or a ratio; with "at", "by" or "@" it is a time, and a small
    // hour means the afternoon.
    if (const auto m = bare.firstMatch(text)) {
        const double n = groupNumber(*m, 1);
        // "by 7:30" gives 19:30, "by 8:00" stays 8:00, and "at 24:00" wraps to 0:00.
        return TimeHit{std::fmod(n <= 7 ? n + 12 : n, 24), groupNumber(*m, 2), *m};
    }
    return std::nullopt;
}

// Returns a local day number and the span that named it. Longer phrases must come before the
// shorter ones they contain: "day after tomorrow" before "tomorrow", and "next friday" before
// plain "friday". A named or numeric date that fails its range check falls through to the later
// forms.
std::optional<Parser::DateHit> Parser::parseDate(std::string_view text) const {
    static const JSRegex dayAfterTomorrow(R"(\bday after tomorrow\b)", true);
    static const JSRegex todayRE(R"(\b(?:today|tonight|tonite|eod)\b)", true);
    static const JSRegex tomorrowRE(R"(\b(?:tomorrow|tomorow|tmrw|tmr)\b)", true);
    static const JSRegex isoDate(R"(\b(\d{4})-(\d{1,2})-(\d{1,2})\b)", true);
    static const JSRegex monthDay(R"(\b()" + monthRE() + R"()\.?\s+(\d{1,2})(?:st|nd|rd|th)?(?:,?\s*(\d{4}))?\b)",
                                  true);
    static const JSRegex dayMonth(
        R"(\b(\d{1,2})(?:st|nd|rd|th)?\s+(?:of\s+)?()" + monthRE() + R"()\b\.?(?:,?\s*(\d{4}))?)", true);
    // Group 1 takes the character before the digits, so a match cannot begin inside a longer
    // number or a slash or hyphen chain; the lookahead guards the other end.
    static const JSRegex numeric(R"((^|[^\d/\-])(\d{1,2})[/\-](\d{1,2})(?:[/\-](\d{2,4}))?(?![\d/]))", true);
    static const JSRegex inDays(R"(\bin\s+(a|an|\d{1,3})\s*(day|days|week|weeks)\b)", true);
    static const JSRegex nextDay(R"(\b(next|this)\s+(?:coming\s+)?()" + dayRE() + R"()\b)", true);
    static const JSRegex dayName(R"(\b()" + dayRE() + R"()\b)", true);
    static const JSRegex endOfWeek(R"(\b(?:end of (?:the )?week|eow)\b)", true);
    static const JSRegex nextWeek(R"(\bnext week\b)", true);
    static const JSRegex dayOfMonth(R"(\b(?:due|on|by)\s+(?:the\s+)?(\d{1,2})(?:st|nd|rd|th)\b)", true);
    const double today = nowLocal().day;
    const double dow = clock.weekday(today);
    const double year = double(clock.civil(today).year);
    // A date without a year that has passed this year means next year.
    const auto comingYear = [&](double day, bool yearGiven) {
        // With today at 10 March 2025, "3 mar" becomes 3 March 2026, while "3 mar 2025" stays in
        // the past. A date equal to today is kept.
        return !yearGiven && day < today ? clock.setFullYear(day, year + 1) : day;
    };

    if (const auto m = dayAfterTomorrow.firstMatch(text)) return DateHit{today + 2, *m};
    if (const auto m = todayRE.firstMatch(text)) return DateHit{today, *m};
    if (const auto m = tomorrowRE.firstMatch(text)) return DateHit{today + 1, *m};
    if (const auto m = isoDate.firstMatch(text)) {
        return DateHit{JSClock::makeDay(fullYear(groupNumber(*m, 1)), groupNumber(*m, 2) - 1, groupNumber(*m, 3)), *m};
    }

    // For "5 may 2025" the month-first form fails, because "20" is not followed by a word
    // boundary, and the day-first form then reads all three parts.
    auto named = monthDay.firstMatch(text);
    if (!named) named = dayMonth.firstMatch(text);
    if (named) {
        // Group 1 is the month name in one pattern and the day in the other, so a NaN there shows
        // which one matched. The year is group 3 in both.
        const bool monthFirst = std::isnan(groupNumber(*named, 1));
        const std::string key = unitSlice(text::toLower(groupText(*named, monthFirst ? 1 : 2)), 0, 3);
        int index = -1;
        for (std::size_t i = 0; i < monthNames().size() && index < 0; ++i)
            if (monthNames()[i].starts_with(key)) index = int(i);
        const double d = JS::stringToNumber(groupText(*named, monthFirst ? 2 : 1));
        if (index >= 0 && d >= 1 && d <= 31) {
            const bool yearGiven = named->groups[3].has_value();
            const double y = yearGiven ? groupNumber(*named, 3) : year;
            return DateHit{comingYear(JSClock::makeDay(fullYear(y), index, d), yearGiven), *named};
        }
    }

    if (const auto m = numeric.firstMatch(text)) {
        // Match positions count UTF-16 units, not bytes, so lengths are measured the same way. In
        // "essay 3/4" the match begins at 5 with the space, so start is 6 and end is 9.
        const std::size_t lead = text::utf16Length(groupText(*m, 1));
        const std::size_t start = m->index + lead;
        const std::size_t end = m->index + text::utf16Length(groupText(*m, 0));
        // "p. 3/4" is a page and "3/4 of the sheet" a fraction, not dates.
        const bool counted = countedRE().firstMatch(text::toLower(unitSlice(text, 0, start))).has_value();
        const bool fraction = fractionRE().firstMatch(text::toLower(unitSlice(text, end))).has_value();
        const double mo = groupNumber(*m, 2);
        const double d = groupNumber(*m, 3);
        // The month is read first, so "3/4" is 4 March and "25/12" is refused, not swapped.
        if (!counted && !fraction && mo >= 1 && mo <= 12 && d >= 1 && d <= 31) {
            const bool yearGiven = m->groups[4].has_value();
            double y = year;
            if (yearGiven) y = groupNumber(*m, 4) + (text::utf16Length(*m->groups[4]) == 2 ? 2000 : 0);
            const double day = comingYear(JSClock::makeDay(fullYear(y), mo - 1, d), yearGiven);
            // The character before the digits is not part of the date, so it stays in the text.
            return DateHit{day, JSMatch{start, {unitSlice(groupText(*m, 0), lead)}}};
        }
    }

    if (const auto m = inDays.firstMatch(text)) {
        // "a" and "an" count as 1, so "in a week" is 7 days and "in 2 weeks" is 14.
        double n = isDigits(groupText(*m, 1)) ? groupNumber(*m, 1) : 1;
        if (text::toLower(groupText(*m, 2)).starts_with("week")) n *= 7;
        return DateHit{today + n, *m};
    }
    if (const auto m = nextDay.firstMatch(text)) {
        const double target = dayIndex(groupText(*m, 2));
        if (text::toLower(groupText(*m, 1)) == "next") {
            // The named day of the week after the current one, weeks starting on weekStart.
            const double ws = JS::truthy(weekStart) ? JS::toNumber(weekStart) : 0;
            // Days since the week began. Adding 7 first matters because fmod keeps the sign of a
            // negative dividend. With weeks starting on Monday (1), a Sunday gives (0 - 1 + 7) mod
            // 7 = 6, so "next monday" is tomorrow.
            const double back = std::fmod(dow - ws + 7, 7);
            const double weekStartDay = clock.setDate(today, clock.dateOfMonth(today) - back);
            const double dom = clock.dateOfMonth(weekStartDay);
            const double wd = clock.weekday(weekStartDay);
            return DateHit{clock.setDate(weekStartDay, dom + 7 + std::fmod(target - wd + 7, 7)), *m};
        }
        // "this" gives the coming occurrence, 0 to 6 days ahead, and so today when the weekday
        // matches; a bare day name below works alike.
        return DateHit{today + std::fmod(target - dow + 7, 7), *m};
    }
    if (const auto m = dayName.firstMatch(text)) {
        return DateHit{today + std::fmod(dayIndex(groupText(*m, 1)) - dow + 7, 7), *m};
    }
    if (const auto m = endOfWeek.firstMatch(text)) {
        // The week ends on Friday (5) whatever weekStart says: on a Friday this is today, on a
        // Saturday six days ahead.
        return DateHit{today + std::fmod(5 - dow + 7, 7), *m};
    }
    if (const auto m = nextWeek.firstMatch(text)) return DateHit{today + 7, *m};
    if (const auto m = dayOfMonth.firstMatch(text)) {
        const JSClock::Civil c = clock.civil(today);
        const double y = c.year >= 0 && c.year <= 99 ? double(c.year) + 1900 : double(c.year);
        // civil counts months from 1 while makeDay and setMonth count from 0. The subtraction is
        // therefore needed here, and the unreduced month below already means the following one: on
        // 20 May, "due 5th" moves to 5 June.
        double day = JSClock::makeDay(y, double(c.month) - 1, groupNumber(*m, 1));
        // A day of the month already past means that day of the next month.
        if (day < today) day = clock.setMonth(day, double(clock.civil(day).month));
        return DateHit{day, *m};
    }
    return std::nullopt;
}

}  // namespace morvane::QuickAdd
