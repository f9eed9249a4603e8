#pragma once

#include <cstdint>
#include <type_traits>

// Day arithmetic of the proleptic Gregorian calendar, shared by every date operation: the
// day count runs from 1 March of year 0 in eras of 146097 days, so leap days fall at the end
// of each counted year and no table is needed.
namespace morvane::gregorian {

constexpr std::int64_t kMsPerDay = 86400000;
constexpr std::int64_t kDaysPerEra = 146097;
// Days from 0000-03-01 to 1970-01-01.
constexpr std::int64_t kEpochShift = 719468;

// Division rounded toward minus infinity and its remainder, which takes the sign of b:
// floorDiv(-1, 12) -> -1, floorMod(-1, 12) -> 11. For any integer type (128-bit included).
template <typename Integer>
[[nodiscard]] constexpr Integer floorDiv(Integer a, std::type_identity_t<Integer> b) {
    const Integer q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

template <typename Integer>
[[nodiscard]] constexpr Integer floorMod(Integer a, std::type_identity_t<Integer> b) {
    return a - floorDiv(a, b) * b;
}

// Days since 1970-01-01 of the given date, month 1 to 12 and day 1 to 31 counted linearly
// (day 0 is the last day of the month before). Exact while |year| stays below about 2^44.
[[nodiscard]] constexpr std::int64_t daysFromCivil(std::int64_t year, std::int64_t month, std::int64_t day) {
    const std::int64_t y = month <= 2 ? year - 1 : year;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    const std::int64_t mp = (month + 9) % 12;  // March is 0
    const std::int64_t doy = (153 * mp + 2) / 5;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * kDaysPerEra + doe - kEpochShift + (day - 1);
}

struct CivilDate {
    std::int64_t year;
    std::int64_t month;  // 1 to 12
    std::int64_t day;    // 1 to 31
};

// The date of a day count since 1970-01-01; the inverse of daysFromCivil.
[[nodiscard]] constexpr CivilDate civilFromDays(std::int64_t days) {
    const std::int64_t z = days + kEpochShift;
    const std::int64_t era = floorDiv(z, kDaysPerEra);
    const std::int64_t doe = z - era * kDaysPerEra;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const std::int64_t day = doy - (153 * mp + 2) / 5 + 1;
    const std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
    const std::int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
    return {year, month, day};
}

// 0 for Sunday to 6 for Saturday; 1970-01-01 was a Thursday.
[[nodiscard]] constexpr std::int64_t weekdayFromDays(std::int64_t days) {
    return floorMod(days + 4, 7);
}

static_assert(daysFromCivil(1970, 1, 1) == 0);
static_assert(daysFromCivil(2026, 1, 1) == 20454);
static_assert(civilFromDays(-1).year == 1969 && civilFromDays(-1).day == 31);
static_assert(weekdayFromDays(0) == 4);

}  // namespace morvane::gregorian
