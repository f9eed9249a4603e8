// JSDate::parse: the ISO and loose date forms, read through ICU regular expressions so that their
// digits, white space and end of text follow ICU's Unicode rules; the forms dates are stored in
// are read first without them.
#include <cmath>
#include <limits>
#include <memory>

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include "Morvane/ICUSupport.h"
#include "Morvane/JSON/ASCII.h"
#include "Morvane/JSON/JSNumber.h"
#include "Morvane/Logic/Dates/GregorianDays.h"
#include "Morvane/Logic/Dates/JSDate.h"

namespace morvane {
namespace {

// Groups: 1 year, 2 month, 3 day, 4 hour, 5 minute, 6 second, 7 fraction, 8 zone designator.
constexpr char16_t kISOPattern[] =
    uR"(^([+-]\d{6}|\d{4})(?:-(\d{2})(?:-(\d{2}))?)?)"
    uR"((?:T(\d{2}):(\d{2})(?::(\d{2})(?:\.(\d+))?)?)?(Z|[+-]\d{2}:?\d{2})?$)";
// Groups: 1 year, 2 month, 3 day, 4 hour, 5 minute, 6 second, 7 fraction.
constexpr char16_t kLoosePattern[] =
    uR"(^\s*(\d{4})-(\d{1,2})-(\d{1,2})(?:[ T](\d{1,2}):(\d{2})(?::(\d{2})(?:\.(\d+))?)?)?\s*$)";

// The patterns are shared and immutable; each thread matches with matchers of its own, since
// an ICU matcher holds the state of a match.
icu::RegexMatcher& isoMatcher() {
    static const auto pattern = icusupport::compiledPattern(icu::UnicodeString(kISOPattern), 0, "the ISO date pattern");
    return icusupport::perThread("the ISO date matcher", [](UErrorCode& status) {
        return std::unique_ptr<icu::RegexMatcher>(pattern->matcher(status));
    });
}

icu::RegexMatcher& looseMatcher() {
    static const auto pattern =
        icusupport::compiledPattern(icu::UnicodeString(kLoosePattern), 0, "the loose date pattern");
    return icusupport::perThread("the loose date matcher", [](UErrorCode& status) {
        return std::unique_ptr<icu::RegexMatcher>(pattern->matcher(status));
    });
}

// One match of a pattern against the whole text, giving its groups.
class Match {
public:
    Match(icu::RegexMatcher& matcher, const icu::UnicodeString& text) : matcher_(matcher) {
        UErrorCode status = U_ZERO_ERROR;
        matcher_.reset(text);
        matched_ = matcher_.lookingAt(status);
        icusupport::check(status, "match a date form");
    }
    ~Match() { matcher_.reset(icu::UnicodeString()); }  // drop the matcher's view of the text
    Match(const Match&) = delete;
    Match& operator=(const Match&) = delete;

    [[nodiscard]] bool matched() const { return matched_; }
    [[nodiscard]] std::optional<icu::UnicodeString> group(int index) const {
        UErrorCode status = U_ZERO_ERROR;
        const std::int32_t start = matcher_.start(index, status);
        icusupport::check(status, "read a group of a date form");
        if (start < 0) return std::nullopt;
        icu::UnicodeString group = matcher_.group(index, status);
        icusupport::check(status, "read a group of a date form");
        return group;
    }

private:
    icu::RegexMatcher& matcher_;
    bool matched_ = false;
};

// A decimal integer: an optional sign, then ASCII digits. Nothing else converts, so a group that
// matched digits of another script gives no value.
std::optional<std::int64_t> decimal(const icu::UnicodeString& text) {
    const int length = text.length();
    int i = 0;
    bool negative = false;
    if (length > 0 && (text[0] == u'+' || text[0] == u'-')) {
        negative = text[0] == u'-';
        i = 1;
    }
    if (i == length) return std::nullopt;
    std::int64_t value = 0;
    for (; i < length; ++i) {
        const char16_t c = text[i];
        if (!ascii::isDigit(c)) return std::nullopt;
        value = value * 10 + (c - u'0');  // groups hold at most 7 units
    }
    return negative ? -value : value;
}

std::int64_t decimalOr(const std::optional<icu::UnicodeString>& group, std::int64_t fallback) {
    if (!group) return fallback;
    return decimal(*group).value_or(fallback);
}

// Milliseconds of a fraction of a second: its first three digits, padded ("5" is 500, "1239"
// is 123); further digits are cut, not rounded. No value when they do not convert.
std::optional<std::int64_t> fractionMs(const std::optional<icu::UnicodeString>& fraction) {
    if (!fraction) return 0;
    icu::UnicodeString digits = *fraction + u"00";
    return decimal(digits.tempSubString(0, 3));
}

// Milliseconds of a UTC date and time of day; years of six digits at most, so no overflow.
double utcMs(std::int64_t year, std::int64_t month, std::int64_t day, std::int64_t msOfDay) {
    return static_cast<double>((gregorian::daysFromCivil(year, month, 1) + (day - 1)) * gregorian::kMsPerDay + msOfDay);
}

// The fields of an ISO date as its groups give them.
struct ISOParts {
    std::int64_t year = 0, month = 1, day = 1, hour = 0, minute = 0, second = 0;
    std::optional<std::int64_t> ms = 0;  // absent when the fraction does not convert
    bool timed = false;
    bool zoned = false;
    std::int64_t zoneSign = 1;
    std::optional<std::int64_t> zoneHours = 0, zoneMinutes = 0;
};

// The time of ISO fields; NaN for any out of range.
double isoValue(const JSDate& dates, const ISOParts& p) {
    if (!p.ms) return kNaN;
    const bool inRange = p.month >= 1 && p.month <= 12 && p.day >= 1 && p.day <= 31 && p.minute <= 59 &&
                         p.second <= 59 &&
                         (p.hour <= 23 || (p.hour == 24 && p.minute == 0 && p.second == 0 && *p.ms == 0));
    if (!inRange) return kNaN;
    if (p.zoned) {
        if (!p.zoneHours || !p.zoneMinutes || *p.zoneHours > 23 || *p.zoneMinutes > 59) return kNaN;
        const std::int64_t offsetMinutes = (*p.zoneHours * 60 + *p.zoneMinutes) * p.zoneSign;
        const std::int64_t timeMs =
            p.hour * 3600000 + p.minute * 60000 + p.second * 1000 + *p.ms - offsetMinutes * 60000;
        return utcMs(p.year, p.month, p.day, timeMs);
    }
    // Date-only forms are UTC, date-times without an offset local.
    if (!p.timed) return utcMs(p.year, p.month, p.day, 0);
    return dates.local(p.year, p.month, p.day, p.hour, p.minute, p.second, *p.ms);
}

// The ISO reading: no value when the ISO pattern does not match (the loose reading follows);
// otherwise the final result, NaN included.
std::optional<double> parseISO(const JSDate& dates, const icu::UnicodeString& text) {
    const Match match(isoMatcher(), text);
    if (!match.matched()) return std::nullopt;
    const icu::UnicodeString yearText = *match.group(1);
    if (yearText == u"-000000") return kNaN;
    const auto year = decimal(yearText);
    if (!year) return kNaN;
    ISOParts p;
    p.year = *year;
    p.month = decimalOr(match.group(2), 1);
    p.day = decimalOr(match.group(3), 1);
    const auto hourGroup = match.group(4);
    p.timed = hourGroup.has_value();
    p.hour = decimalOr(hourGroup, 0);
    p.minute = decimalOr(match.group(5), 0);
    p.second = decimalOr(match.group(6), 0);
    p.ms = fractionMs(match.group(7));
    if (const auto zone = match.group(8)) {
        p.zoned = true;
        if (*zone != u"Z") {
            icu::UnicodeString digits = zone->tempSubString(1);
            digits.findAndReplace(u":", u"");
            p.zoneHours = decimal(digits.tempSubString(0, 2));
            p.zoneMinutes = decimal(digits.tempSubString(2, 2));
            p.zoneSign = (*zone)[0] == u'-' ? -1 : 1;
        }
    }
    return isoValue(dates, p);
}

// The stored forms of dates ("2026-05-08", "2026-05-08T15:00:00", "2026-05-08T19:00:00.000Z") in
// ASCII, read without the pattern: their fields, or no value for any other text, which then goes
// through the patterns. Whatever this accepts the ISO pattern matches with the same groups.
std::optional<ISOParts> storedISO(std::string_view text) {
    std::size_t at = 0;
    const auto digits = [&](std::size_t count) -> std::optional<std::int64_t> {
        if (text.size() - at < count) return std::nullopt;
        std::int64_t value = 0;
        for (std::size_t end = at + count; at < end; ++at) {
            const char c = text[at];
            if (!ascii::isDigit(c)) return std::nullopt;
            value = value * 10 + (c - '0');
        }
        return value;
    };
    const auto next = [&](char c) {
        if (at < text.size() && text[at] == c) {
            ++at;
            return true;
        }
        return false;
    };
    ISOParts p;
    const auto year = digits(4);
    if (!year) return std::nullopt;
    p.year = *year;
    if (next('-')) {
        const auto month = digits(2);
        if (!month) return std::nullopt;
        p.month = *month;
        if (next('-')) {
            const auto day = digits(2);
            if (!day) return std::nullopt;
            p.day = *day;
        }
    }
    if (next('T')) {
        const auto hour = digits(2);
        if (!hour || !next(':')) return std::nullopt;
        const auto minute = digits(2);
        if (!minute) return std::nullopt;
        p.timed = true;
        p.hour = *hour;
        p.minute = *minute;
        if (next(':')) {
            const auto second = digits(2);
            if (!second) return std::nullopt;
            p.second = *second;
            if (next('.')) {
                // The first three digits, padded; further digits are cut.
                const std::size_t from = at;
                while (at < text.size() && ascii::isDigit(text[at])) ++at;
                if (at == from) return std::nullopt;
                std::int64_t ms = 0;
                for (std::size_t i = 0; i < 3; ++i) ms = ms * 10 + (from + i < at ? text[from + i] - '0' : 0);
                p.ms = ms;
            }
        }
    }
    if (next('Z')) {
        p.zoned = true;
    } else if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        p.zoned = true;
        p.zoneSign = text[at++] == '-' ? -1 : 1;
        p.zoneHours = digits(2);
        if (!p.zoneHours) return std::nullopt;
        next(':');
        p.zoneMinutes = digits(2);
        if (!p.zoneMinutes) return std::nullopt;
    }
    if (at != text.size()) return std::nullopt;
    return p;
}

// The loose reading, always local wall time; no value when its pattern does not match.
std::optional<double> parseLoose(const JSDate& dates, const icu::UnicodeString& text) {
    const Match match(looseMatcher(), text);
    if (!match.matched()) return std::nullopt;
    const auto year = decimal(*match.group(1)), month = decimal(*match.group(2)), day = decimal(*match.group(3));
    if (!year || !month || !day || *month < 1 || *month > 12 || *day < 1 || *day > 31) return kNaN;
    const std::int64_t hour = decimalOr(match.group(4), 0), minute = decimalOr(match.group(5), 0),
                       second = decimalOr(match.group(6), 0);
    if (hour > 24 || minute > 59 || second > 59) return kNaN;
    const auto ms = fractionMs(match.group(7));
    if (!ms) return kNaN;
    return dates.local(*year, *month, *day, hour, minute, second, *ms);
}

}  // namespace

double JSDate::parse(std::string_view text) const {
    if (const auto stored = storedISO(text)) return isoValue(*this, *stored);
    if (text.size() > std::size_t(INT32_MAX)) return kNaN;  // beyond what an ICU string holds
    const icu::UnicodeString units = icu::UnicodeString::fromUTF8(icusupport::piece(text));
    if (const auto iso = parseISO(*this, units)) return *iso;
    return parseLoose(*this, units).value_or(kNaN);
}

}  // namespace morvane
