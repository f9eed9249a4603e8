#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <unicode/timezone.h>

namespace morvane {

class ZoneOffsets;

// JavaScript Date's local-time arithmetic in one zone, on local day numbers: whole days since
// 1 January 1970 in local time, NaN for an invalid date.
class JSClock {
public:
    // A local wall time; NaN fields stand for an invalid time.
    struct Wall {
        double day;
        double h;
        double min;
        bool operator==(const Wall&) const = default;
    };
    struct Civil {
        std::int64_t year;   // 0 is 1 BC
        std::int64_t month;  // 1 to 12
        std::int64_t date;   // 1 to 31
        bool operator==(const Civil&) const = default;
    };
    struct LocalTime {
        double day;
        double h;
        double min;
        double ms;  // milliseconds since the local epoch
    };

    explicit JSClock(const icu::TimeZone& tz);

    // t must be finite.
    [[nodiscard]] LocalTime localTime(double t) const;
    // The instant of a local time; an ambiguous time resolves to the earlier instant, a skipped
    // one with the offset before the change.
    [[nodiscard]] double utcFromLocal(double local) const;
    // The wall of w's day at h:m, hours and minutes rolling over into other days.
    [[nodiscard]] Wall setHours(const Wall& w, double h, double m) const;
    // "2026-05-08T15:00:00", or "NaN-NaN-NaNTNaN:NaN:NaN" for an invalid time.
    [[nodiscard]] std::string localStamp(const Wall& w) const;

    [[nodiscard]] double weekday(double day) const;
    // (0, 1, 1) for a non-finite day or one of magnitude 1e9 or more.
    [[nodiscard]] Civil civil(double day) const;
    [[nodiscard]] double dateOfMonth(double day) const;
    [[nodiscard]] double setDate(double day, double date) const;
    // month 0 January to 11 December.
    [[nodiscard]] double setMonth(double day, double month) const;
    [[nodiscard]] double setFullYear(double day, double year) const;

    [[nodiscard]] static Civil civilFromDays(std::int64_t days);
    [[nodiscard]] static std::int64_t daysFromCivil(std::int64_t year, std::int64_t month, std::int64_t date);
    // ECMAScript MakeDay: month 0-based and date of any value; NaN when the year reaches ±400000.
    [[nodiscard]] static double makeDay(double year, double month, double date);

private:
    [[nodiscard]] double offset(double t) const;
    std::shared_ptr<const ZoneOffsets> tz_;
};

}  // namespace morvane
