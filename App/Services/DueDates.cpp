/*
 * Turns a due text into an instant by trying strict forms in turn: those with a UTC offset first,
 * then wall-clock forms read in the reader's zone. A scanner walks the text while a record
 * collects the numbers, and a form counts only when no text is left over. The zone's offsets,
 * taken once at construction, serve both the local readings and the test for the day's last
 * minute.
 */
#include "App/Services/DueDates.h"

#include <cmath>
#include <cstdint>
#include <type_traits>

#include "Morvane/JSON/ASCII.h"
#include "Morvane/Logic/Dates/GregorianDays.h"
#include "Morvane/Logic/Dates/JSTime.h"
#include "Morvane/Logic/Dates/ZoneOffsets.h"

namespace talvor {

namespace {

using Instant = DueReader::Instant;

// Reads fixed-width fields left to right; any mismatch fails the whole reading.
struct Scanner {
    std::string_view text;
    std::size_t at = 0;

    // Moves on only when all `count` digits are there; on failure `out` may hold a partial number,
    // so callers drop the whole reading.
    bool digits(int count, int& out) {
        if (text.size() - at < static_cast<std::size_t>(count)) return false;
        out = 0;
        for (int i = 0; i < count; ++i) {
            char c = text[at + i];
            if (!morvane::ascii::isDigit(c)) return false;
            out = out * 10 + (c - '0');
        }
        at += count;
        return true;
    }
    // A mismatch consumes nothing, so a caller can try another character at the same place, as the
    // offset's sign does.
    bool literal(char c) {
        if (at >= text.size() || text[at] != c) return false;
        ++at;
        return true;
    }
    bool done() const { return at == text.size(); }
};

struct Fields {
    int year = 0, month = 1, day = 1, hour = 0, minute = 0, second = 0;
    std::int64_t nanos = 0;

    // Days since 1970 of the date.
    [[nodiscard]] std::int64_t days() const { return morvane::gregorian::daysFromCivil(year, month, day); }
};

bool readDate(Scanner& scan, Fields& f) {
    if (!scan.digits(4, f.year) || !scan.literal('-') || !scan.digits(2, f.month) || !scan.literal('-') ||
        !scan.digits(2, f.day))
        return false;
    if (f.month < 1 || f.month > 12 || f.day < 1) return false;
    // A day past the month's last runs into the next month.
    return morvane::gregorian::civilFromDays(f.days()).month == f.month;
}

// Without `seconds` the field stays 0. A leap second written as 60 is refused.
bool readTime(Scanner& scan, Fields& f, bool seconds) {
    if (!scan.literal('T') || !scan.digits(2, f.hour) || !scan.literal(':') || !scan.digits(2, f.minute)) return false;
    if (seconds && (!scan.literal(':') || !scan.digits(2, f.second))) return false;
    return f.hour < 24 && f.minute < 60 && f.second < 60;
}

// Seconds and nanoseconds since 1970 as an instant; none beyond the years its nanosecond count
// holds (1678 to 2262), where a due date would wrap round into another century.
std::optional<Instant> instantAt(std::int64_t seconds, std::int64_t nanos) {
    // The count below is in nanoseconds, so a library whose system clock ticks in another unit
    // must fail to build here.
    static_assert(std::is_same_v<Instant::duration, std::chrono::nanoseconds>);
    std::int64_t count = 0;
    if (__builtin_mul_overflow(seconds, 1'000'000'000, &count) || __builtin_add_overflow(count, nanos, &count))
        return std::nullopt;
    return Instant(std::chrono::nanoseconds(count));
}

std::optional<Instant> internetDateTime(std::string_view text, bool fraction) {
    Scanner scan{text};
    Fields f;
    if (!readDate(scan, f) || !readTime(scan, f, true)) return std::nullopt;
    if (fraction) {
        if (!scan.literal('.')) return std::nullopt;
        int count = 0;
        std::int64_t scale = 100'000'000;
        while (!scan.done() && morvane::ascii::isDigit(text[scan.at])) {
            // Each digit is worth a tenth of the one before: ".25" gives 200,000,000 + 50,000,000
            // ns. Digits past the ninth are read but dropped, as they are finer than a nanosecond.
            if (count < 9) f.nanos += (text[scan.at] - '0') * scale, scale /= 10;
            ++count;
            ++scan.at;
        }
        if (count == 0) return std::nullopt;
    }
    int offsetMinutes = 0;
    if (!scan.literal('Z')) {
        int sign = scan.literal('+') ? 1 : scan.literal('-') ? -1 : 0;
        int hours = 0, minutes = 0;
        if (sign == 0 || !scan.digits(2, hours) || !scan.literal(':') || !scan.digits(2, minutes) || hours > 23 ||
            minutes > 59)
            return std::nullopt;
        offsetMinutes = sign * (hours * 60 + minutes);
    }
    if (!scan.done()) return std::nullopt;
    // The offset is subtracted because local time runs ahead of UTC by it: 12:00+02:00 has 120
    // minutes, so 7200 seconds come off and the instant is 10:00 UTC.
    const std::int64_t seconds = f.days() * 86400 + f.hour * 3600 + f.minute * 60 + f.second - offsetMinutes * 60;
    return instantAt(seconds, f.nanos);
}

std::optional<Instant> localDateTime(std::string_view text, const morvane::ZoneOffsets& zone) {
    // The four local patterns, longest first; each must take the whole text.
    for (int form = 0; form < 4; ++form) {
        // Scanner and fields are made anew for each form, since a failed one leaves them half
        // read.
        Scanner scan{text};
        Fields f;
        // Every form begins with the date, so a bad one ends the search at once.
        if (!readDate(scan, f)) return std::nullopt;
        // Forms 0 and 1 read seconds, form 2 stops at the minute, and form 3 is the date alone,
        // which means local midnight.
        if (form < 3 && !readTime(scan, f, form < 2)) continue;
        int millis = 0;
        if (form == 0 && (!scan.literal('.') || !scan.digits(3, millis))) continue;
        if (!scan.done()) continue;
        const double wall = double(f.days()) * morvane::gregorian::kMsPerDayDouble +
                            double(((f.hour * 60 + f.minute) * 60 + f.second) * 1000 + millis);
        const double utc = morvane::JSTime::utcFromLocal(wall, zone);
        if (!std::isfinite(utc)) return std::nullopt;
        // Floor keeps the remainder from going negative before 1970: -1500 ms gives -2 whole
        // seconds and 500 ms left over, where truncation would give -1 and -500.
        const auto whole = static_cast<std::int64_t>(std::floor(utc / 1000));
        return instantAt(whole, (static_cast<std::int64_t>(utc) - whole * 1000) * 1'000'000);
    }
    return std::nullopt;
}

}  // namespace

DueReader::DueReader(const icu::TimeZone& zone) : offsets_(morvane::ZoneOffsets::of(zone)) {}

DueReader::~DueReader() = default;

std::optional<Instant> DueReader::parse(std::string_view text) const {
    // The order of these two does not change the result: one demands a fraction and the other
    // leaves no place for it.
    if (auto instant = internetDateTime(text, true)) return instant;
    if (auto instant = internetDateTime(text, false)) return instant;
    return localDateTime(text, *offsets_);
}

bool DueReader::hasTime(Instant due) const {
    const auto millis = double(std::chrono::duration_cast<std::chrono::milliseconds>(due.time_since_epoch()).count());
    constexpr std::int64_t kMinutesADay = 1440, kLastMinute = 23 * 60 + 59;
    // The offset is added before the day is cut into minutes: 21:59 UTC at two hours ahead is 1319
    // + 120 = 1439, the last minute. Floor and floorMod keep this right for instants before 1970.
    const auto minute = static_cast<std::int64_t>(std::floor((millis + offsets_->atInstant(millis)) / 60'000));
    return morvane::gregorian::floorMod(minute, kMinutesADay) != kLastMinute;
}

}  // namespace talvor
