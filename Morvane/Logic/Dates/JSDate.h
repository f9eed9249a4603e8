#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <unicode/timezone.h>

#include "Morvane/JSON/JS.h"
#include "Morvane/Logic/Dates/ZoneOffsets.h"

namespace morvane {

// JavaScript's Date semantics bound to one time zone. Times are milliseconds since 1970 UTC as
// doubles, NaN being the invalid time; no operation throws, and any double may be passed.
//
// Local fields and wall-time composition follow the proleptic Gregorian calendar in the zone of
// the service. A composition is lenient (month 13 is January of the next year, day 0 the last day
// of the month before, hour 24 midnight of the next day); a wall time inside a daylight-saving gap
// takes the offset before the gap (02:30 becomes 03:30), one inside an overlap its earlier instant.
//
// A JSDate is an immutable value: copies share the zone's offset table, and every operation may
// run on any thread at the same time.
class JSDate {
public:
    // Local date-time fields of a time value.
    struct Fields {
        std::int64_t year = 0;   // full year, never two digits
        std::int64_t month = 0;  // 1 is January: one more than getMonth()
        std::int64_t day = 0;
        std::int64_t hour = 0;
        std::int64_t minute = 0;
        std::int64_t second = 0;
        std::int64_t millisecond = 0;
        std::int64_t weekday = 0;  // 0 is Sunday, as getDay()
        friend bool operator==(const Fields&, const Fields&) = default;
    };

    explicit JSDate(const icu::TimeZone& timeZone);

    [[nodiscard]] const icu::TimeZone& timeZone() const { return zone_->zone(); }
    [[nodiscard]] const ZoneOffsets& offsets() const { return *zone_; }

    // No fields for NaN, infinities and times beyond the calendar's range (about ±5.8 million years).
    [[nodiscard]] std::optional<Fields> fields(double t) const;
    // False when either time is invalid.
    [[nodiscard]] bool isSameDay(double a, double b) const;
    // "2026-03-05"; "NaN-NaN-NaN" for an invalid time.
    [[nodiscard]] std::string dayKey(double t) const;
    // "2026-03-05T10:30:00"; "NaN-NaN-NaNTNaN:NaN:NaN" for an invalid time.
    [[nodiscard]] std::string localStamp(double t) const;

    // The time of a local wall time, month 1-based; out-of-range values carry. The millisecond is
    // added after the composition.
    [[nodiscard]] double local(std::int64_t year, std::int64_t month, std::int64_t day, std::int64_t hour,
                               std::int64_t minute, std::int64_t second, std::int64_t millisecond) const;
    // Local midnight of the day holding t.
    [[nodiscard]] double startOfDay(double t) const;
    // d.setDate(d.getDate() + n): the wall-clock time stays across daylight-saving changes.
    [[nodiscard]] double addDays(double t, std::int64_t n) const;
    // Local midnight of a day key split at "-" with JavaScript number conversion:
    //   "2026-03-05" and "2026-3-5" are 5 March 2026; "2026-00-10" is 10 December 2025;
    //   "2026-03" and "2026-03-05T10:00" are NaN.
    [[nodiscard]] double keyToDate(std::string_view key) const;

    // UTC time of the fields by the proleptic Gregorian day count: no zone, no clipping, no
    // two-digit years; month 1-based, and every field carries. NaN beyond 64-bit milliseconds.
    [[nodiscard]] static double utc(std::int64_t year, std::int64_t month, std::int64_t day, std::int64_t hour,
                                    std::int64_t minute, std::int64_t second, std::int64_t millisecond);
    // toISOString: "1970-01-01T00:00:00.000Z", "-000001-12-31T23:59:59.999Z",
    // "+010000-01-01T00:00:00.000Z". "Invalid Date" for NaN, infinities and magnitudes of 2^63 ms and more.
    [[nodiscard]] static std::string isoString(double t);

    // Date.parse for the ISO form ("2026-03-05", "2026-03-05T10:00:00.5+05:30") and the loose
    // local form ("2026-3-5 10:30"); NaN for every other text. Unlike Date.parse, the years of
    // the ISO form are not clipped, hour 24 carries in the loose form, and the patterns take
    // any Unicode decimal digit and one line terminator at the end.
    [[nodiscard]] double parse(std::string_view text) const;

    // new Date(value).getTime() for a document value: absent NaN, null 0, booleans 0 and 1,
    // finite numbers up to 8.64e15 in magnitude truncated toward zero (-0 stays -0), texts by
    // `parse`, arrays and objects by `parse` of their JavaScript text ([2026] is 2026-01-01).
    [[nodiscard]] double timeOf(JS::Operand value) const;

    // Whole milliseconds of a clock reading: floor(seconds since 1970 times 1000).
    [[nodiscard]] static double nowMillis(std::chrono::system_clock::time_point now);

    // The instant of a local wall time written as a time value (its UTC reading is the wall time),
    // by the same composition as `local`; NaN when t has no fields.
    [[nodiscard]] double localToUTC(double t) const;

private:
    std::shared_ptr<const ZoneOffsets> zone_;
};

}  // namespace morvane
