/*
 * Checks JSTime, the arithmetic of JavaScript's Date on separate parts: day numbers, UTC and local
 * composition, changing the date, finding a week's start and clipping. Parts are doubles and
 * months count from 0, so 2 is March here, whereas JSDate counts from 1. Local calls take a JSDate
 * or its time zone to find the offset. Results are milliseconds from 1970 UTC, except for
 * makeDay's day numbers, and NaN marks parts or times out of range.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include <unicode/timezone.h>

#include "Morvane/JSON/JSNumber.h"
#include "Morvane/Logic/Dates/JSDate.h"
#include "Morvane/Logic/Dates/JSTime.h"
#include "tests/support/fixtures/SameDouble.h"

namespace {

using morvane::JSDate;
namespace JSTime = morvane::JSTime;

using morvane::kNaN;
constexpr double kInf = std::numeric_limits<double>::infinity();

// createTimeZone hands its object to the caller, so the unique_ptr has to delete it. ICU answers
// an unknown name with a zone that behaves like GMT, not with an error, so a misspelt zone shows
// up as wrong times.
JSDate datesIn(const char* zone) {
    const std::unique_ptr<icu::TimeZone> tz(icu::TimeZone::createTimeZone(zone));
    return JSDate(*tz);
}

using testsupport::expectSameDouble;
constexpr auto expectSame = expectSameDouble;

TEST(JSTime, MakeDayCarriesMonthsAndCountsDatesLinearly) {
    // Day 0 is 1 January 1970: 20454 days of 86400000 ms are 1767225600000, the start of 2026 in
    // UTC.
    const double jan1 = 20454;  // 2026-01-01
    // The date is added to the day number of the month's first, less one: 29 February 2026 is
    // 20454 + 31 + 28. In the last row 1e300 years and -1.2e301 months would cancel to an
    // ordinary-looking year, so the size must be checked before they are added.
    const struct {
        double year, month, date, expected;
    } cases[] = {
        {2026, 0, 1, jan1},
        {2026, 12, 1, jan1 + 365},      // 1 January 2027
        {2026, -1, 1, jan1 - 31},       // 1 December 2025
        {2026, 1, 29, jan1 + 31 + 28},  // 1 March 2026
        {2026, 0, 0, jan1 - 1},         // 31 December 2025
        {2026.9, 0.9, 1.9, jan1},       // fractions truncated toward zero
        {2026, -0.5, 1, jan1},
        {1970, 0, 1, 0},
        {0, 2, 1, -719468},  // 0000-03-01
        {399999, 0, 1, 145377107},
        {400000, 0, 1, kNaN},
        {-400000, 0, 1, kNaN},
        {399999, 12, 1, kNaN},  // carries into year 400000
        {kNaN, 0, 1, kNaN},
        {2026, kInf, 1, kNaN},
        {2026, 0, -kInf, kNaN},
        {1e300, -1.2e301, 1, kNaN},  // beyond what the month count holds exactly
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.year << ", " << c.month << ", " << c.date);
        expectSame(c.expected, JSTime::makeDay(c.year, c.month, c.date));
    }
}

TEST(JSTime, MakeUTCFollowsDateUTC) {
    // Years 0 to 99 mean 1900 to 1999 here, while makeDay takes year 0 as it is. Each part is
    // truncated before it is scaled, so 10.9 hours is 10:00 and not 10:54.
    const struct {
        double y, m, d, h, mi, s, ms, expected;
    } cases[] = {
        {99, 0, 1, 0, 0, 0, 0, 915148800000},      // two-digit year: 1999
        {100, 0, 1, 0, 0, 0, 0, -59011459200000},  // the year 100 itself
        {-0.5, 0, 1, 0, 0, 0, 0, -2208988800000},  // truncates to 0: 1900
        {2026, 2, 5, 10, 0, 0, 0, 1772704800000}, {2026, 2, 5, 10.9, 0.9, 0.9, 0.9, 1772704800000},
        {2026, 0, 1, -1, 0, 0, 0, 1767222000000},  // hours borrow from the day
        {275760, 8, 13, 0, 0, 0, 0, 8.64e15},     {275760, 8, 13, 0, 0, 0, 1, kNaN},
        {-271821, 3, 20, 0, 0, 0, 0, -8.64e15},   {-271821, 3, 19, 23, 59, 59, 999, kNaN},
        {1970, 0, 1, 0, 0, 0, -0.5, 0},  // -0 becomes +0
        {2026, 0, 1, kNaN, 0, 0, 0, kNaN},        {kInf, 0, 1, 0, 0, 0, 0, kNaN},
        {2026, 0, 1, 0, 0, 0, 1e300, kNaN},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.y << ", " << c.m << ", " << c.d << ", " << c.h << ", " << c.ms);
        expectSame(c.expected, JSTime::makeUTC(c.y, c.m, c.d, c.h, c.mi, c.s, c.ms));
    }
}

TEST(JSTime, LocalTimesInGapsMoveForwardAndInOverlapsTakeTheEarlierInstant) {
    const JSDate newYork = datesIn("America/New_York");
    // 02:30 on the night that jumps from 02:00 to 03:00 is 03:30 EDT.
    EXPECT_EQ(JSTime::makeLocal(newYork, 2026, 2, 8, 2, 30, 0, 0), 1772955000000);
    // The first argument is 02:30 on 8 March counted as UTC. The offset from before the jump
    // applies, five hours or 18000000 ms, which gives 07:30 UTC.
    EXPECT_EQ(JSTime::utcFromLocal(1772937000000, newYork.timeZone()), 1772955000000);
    // 01:30 on the night that falls back from 02:00 EDT to 01:00 EST is the EDT instant.
    EXPECT_EQ(JSTime::makeLocal(newYork, 2026, 10, 1, 1, 30, 0, 0), 1793511000000);
    // One hour later by the wall clock than the check above but two hours later in time, since the
    // hour from 01:00 passes twice.
    EXPECT_EQ(JSTime::makeLocal(newYork, 2026, 10, 1, 2, 30, 0, 0), 1793518200000);
    // Half-hour daylight saving: 02:15 on the night Lord Howe jumps from 02:00 to 02:30.
    const JSDate lordHowe = datesIn("Australia/Lord_Howe");
    // The offset goes from +10:30 to +11:00, so 02:15 less 10:30 and 02:45 less 11:00 are both
    // 15:45 UTC on 3 October.
    EXPECT_EQ(JSTime::makeLocal(lordHowe, 2026, 9, 4, 2, 15, 0, 0),
              JSTime::makeLocal(lordHowe, 2026, 9, 4, 2, 45, 0, 0));
    EXPECT_EQ(JSDate::isoString(JSTime::makeLocal(lordHowe, 2026, 9, 4, 2, 15, 0, 0)), "2026-10-03T15:45:00.000Z");
}

// The range applies to the UTC result, not to the local time on the way there. 05:30 in Kolkata is
// 8.64e15 + 19800000 before the offset is taken off and exactly 8.64e15 after; clipping earlier
// would lose it.
TEST(JSTime, MakeLocalKeepsTheRangeOfTimeValues) {
    const JSDate utc = datesIn("UTC");
    const JSDate kolkata = datesIn("Asia/Kolkata");
    EXPECT_EQ(JSTime::makeLocal(utc, 275760, 8, 13, 0, 0, 0, 0), 8.64e15);
    expectSame(kNaN, JSTime::makeLocal(utc, 275760, 8, 13, 0, 0, 0, 1));
    // A local time past the range comes back into it through the zone's offset.
    EXPECT_EQ(JSTime::makeLocal(kolkata, 275760, 8, 13, 5, 30, 0, 0), 8.64e15);
    expectSame(kNaN, JSTime::makeLocal(kolkata, 275760, 8, 14, 5, 30, 0, 0));
    expectSame(kNaN, JSTime::makeLocal(utc, 1e300, 0, 1, 0, 0, 0, 0));
    expectSame(kNaN, JSTime::makeLocal(utc, 2026, 0, 1, 0, 0, kInf, 0));
    expectSame(kNaN, JSTime::utcFromLocal(kNaN, utc.timeZone()));
}

TEST(JSTime, SetDateHoldsTheWallClockTime) {
    const JSDate newYork = datesIn("America/New_York");
    const double march7At10 = 1772895600000;                            // 10:00 EST
    EXPECT_EQ(JSTime::setDate(newYork, march7At10, 8), 1772978400000);  // 10:00 EDT, 23 hours on
    // Date 0 is the day before the month's first, and 32 in January runs on to 1 February. Both
    // keep 10:00 EST, which is 15:00 UTC.
    EXPECT_EQ(JSDate::isoString(JSTime::setDate(newYork, march7At10, 0)), "2026-02-28T15:00:00.000Z");
    EXPECT_EQ(JSDate::isoString(JSTime::setDate(newYork, 1767279600000, 32)), "2026-02-01T15:00:00.000Z");
    expectSame(kNaN, JSTime::setDate(newYork, kNaN, 1));
    expectSame(kNaN, JSTime::setDate(newYork, march7At10, kNaN));
    // The two-digit year rule of the Date constructor applies to the year of the time.
    const JSDate utc = datesIn("UTC");
    // JSDate::utc leaves the year at 50, so the move to 1950 happens in the calls below.
    // startOfWeek takes the weekday from the time itself, a Wednesday in the year 50: 1 June less
    // 3 days is 29 May, then placed in 1950, where that day is a Monday.
    const double year50 = JSDate::utc(50, 6, 1, 0, 0, 0, 0);
    EXPECT_EQ(JSDate::isoString(JSTime::setDate(utc, year50, 2)), "1950-06-02T00:00:00.000Z");
    EXPECT_EQ(JSDate::isoString(JSTime::startOfWeek(year50, 0, utc)), "1950-05-29T00:00:00.000Z");
}

TEST(JSTime, StartOfWeekIsLocalMidnightOfTheWeeksFirstDay) {
    const JSDate newYork = datesIn("America/New_York");
    // 17:00 UTC, a Sunday, weekday 0. The way back is the weekday less the first day, modulo 7:
    // six days for a Monday start, none for Sunday, one for Saturday. The Monday lies before the
    // clock change, so its midnight must be found in local time.
    const double sunday8MarchNoon = 1772989200000;
    EXPECT_EQ(newYork.localStamp(JSTime::startOfWeek(sunday8MarchNoon, 1, newYork)), "2026-03-02T00:00:00");
    EXPECT_EQ(newYork.localStamp(JSTime::startOfWeek(sunday8MarchNoon, 0, newYork)), "2026-03-08T00:00:00");
    EXPECT_EQ(newYork.localStamp(JSTime::startOfWeek(sunday8MarchNoon, 6, newYork)), "2026-03-07T00:00:00");
    expectSame(kNaN, JSTime::startOfWeek(kNaN, 1, newYork));
}

// Fractions go toward zero, so -1.9 is -1, and a zero result loses its sign. The limit itself is
// kept, and 8.64e15 + 1 is still exact in a double, so the check right past it is a true one.
TEST(JSTime, ClipTruncatesWithinTheRange) {
    expectSame(0, JSTime::clip(-0.5));
    expectSame(0, JSTime::clip(-0.0));
    expectSame(8.64e15, JSTime::clip(8.64e15));
    expectSame(-1, JSTime::clip(-1.9));
    expectSame(kNaN, JSTime::clip(8.64e15 + 1));
    expectSame(kNaN, JSTime::clip(kNaN));
    expectSame(kNaN, JSTime::clip(-kInf));
}

}  // namespace
