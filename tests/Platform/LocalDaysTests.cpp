/*
 * Checks the day arithmetic of LocalDays against known instants, given as seconds since the epoch
 * in doubles. The first test runs each row of a JSON fixture through the date, midnight, wall-time
 * and day-shifting functions, along with the streak keys WidgetData derives from the same
 * instants. The second covers what a table of ordinary days can't: skipped and repeated wall
 * times, fields that overflow the day, and values that form no instant. Each call names its zone
 * explicitly, so the process's own zone must have no influence.
 */
#include "Platform/LocalDays.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Morvane/JSON/JSONParser.h"
#include "Morvane/JSON/JSONValue.h"
#include "Shared/WidgetData.h"
#include "tests/support/fixtures/DefaultZone.h"
#include "tests/support/fixtures/TestData.h"
#include "tests/support/fixtures/WidgetFeeds.h"

namespace talvor {
namespace {

using morvane::JSONValue;
using testsupport::wall;

// Node's Date in zones west and east of UTC, on their daylight-saving days and at their
// midnights; the process's own zone is one none of them has, so a day counted there shows.
TEST(LocalDays, DaysStartsMidnightsAndWallTimesMatchJavaScriptsDate) {
    testsupport::DefaultZone process("Asia/Kolkata");
    const JSONValue rows =
        morvane::JSONParser::parse(testsupport::readFile(testsupport::fixture("dates/local_days.json")));
    // Pins the fixture's size, so that a shortened or empty file can't let the loop below pass
    // with little or nothing checked.
    ASSERT_EQ(rows.arrayValue()->size(), 147u);
    for (const JSONValue& row : *rows.arrayValue()) {
        SCOPED_TRACE(row.description());
        const auto zone = testsupport::zone(row["zone"]->stringValue()->c_str());
        const double now = *row["now"]->numberValue();
        const double midnight1 = *row["midnight1"]->numberValue();
        const auto& date = *row["date"]->arrayValue();
        const LocalDays::WallTime local = LocalDays::wallTime(now, *zone);
        EXPECT_EQ(local.date, (LocalDays::Date{int(*date[0].numberValue()), int(*date[1].numberValue()),
                                               int(*date[2].numberValue())}));
        EXPECT_EQ(LocalDays::date(now, *zone), local.date);
        EXPECT_EQ(local.hour, *row["hour"]->numberValue());
        EXPECT_EQ(local.minute, *row["minute"]->numberValue());
        EXPECT_EQ(local.weekday, *row["weekday"]->numberValue());
        EXPECT_EQ(LocalDays::startOfDay(now, *zone), *row["start"]->numberValue());
        EXPECT_EQ(LocalDays::startOfDayAfter(now, 1, *zone), midnight1);
        EXPECT_EQ(LocalDays::startOfDayAfter(now, 2, *zone), *row["midnight2"]->numberValue());
        // The instant only picks the day: now gives 21:00 on its own day, while midnight1, the
        // first moment of the next day, gives 21:00 on that one.
        EXPECT_EQ(LocalDays::atWallTime(now, 21, 0, *zone), *row["change1"]->numberValue());
        EXPECT_EQ(LocalDays::atWallTime(midnight1, 21, 0, *zone), *row["change2"]->numberValue());
        // A day includes its starting midnight and excludes the next: one millisecond before
        // midnight1 is still today, midnight1 itself is not.
        EXPECT_TRUE(LocalDays::sameDay(now, midnight1 - 0.001, *zone));
        EXPECT_FALSE(LocalDays::sameDay(now, midnight1, *zone));
        EXPECT_EQ(WidgetData::Streak::key(now, *zone), *row["key"]->stringValue());
        // Rows without a number here skip the check.
        if (row["dayBefore"]->numberValue()) {
            EXPECT_EQ(LocalDays::addingDays(now, -1, *zone), *row["dayBefore"]->numberValue());
            EXPECT_EQ(WidgetData::Streak::key(LocalDays::addingDays(now, -1, *zone), *zone),
                      *row["keyBefore"]->stringValue());
        }
        if (row["dayAfter"]->numberValue()) {
            EXPECT_EQ(LocalDays::addingDays(now, 1, *zone), *row["dayAfter"]->numberValue());
        }
    }
}

// Where a clock change skips a wall time the first valid moment after the gap stands in (not
// the gap's length later, as in JavaScript); a time that occurs twice is its first occurrence
// unless the later is asked for; fields beyond the day carry, and beyond 32 bits form nothing.
TEST(LocalDays, GapsOverlapsAndFieldsOutsideTheDay) {
    const auto newYork = testsupport::zone("America/New_York");
    const auto london = testsupport::zone("Europe/London");
    const auto auckland = testsupport::zone("Pacific/Auckland");
    const auto santiago = testsupport::zone("America/Santiago");
    // Noon on the day New York's clocks jump from 02:00 to 03:00; it lies clear of the gap, so it
    // names the day without ambiguity.
    const double springNY = wall(*newYork, 2025, 3, 9, 12);
    const double kNaN = std::numeric_limits<double>::quiet_NaN();
    // 2^40 doesn't fit in 32 bits, so a version that narrowed the field before checking it would
    // turn it into 0 and return a plausible instant.
    constexpr std::int64_t kBeyond = std::int64_t{1} << 40;
    struct Case {
        const char* name;
        double got, expected;
    };
    // Expected values for repeated times are counted from an unambiguous time before the overlap.
    // London's 00:30 on 26 October occurs once; 3600 s later the clock reads 01:30 for the first
    // time, and 7200 s later, having gone back an hour, 01:30 again. All results are computed
    // while this array is built, before the loop names a case.
    const Case cases[] = {
        {"New York's 02:30 on its spring day", LocalDays::atWallTime(springNY, 2, 30, *newYork),
         wall(*newYork, 2025, 3, 9, 3)},
        {"a day after 02:30 the day before", LocalDays::addingDays(wall(*newYork, 2025, 3, 8, 2, 30), 1, *newYork),
         wall(*newYork, 2025, 3, 9, 3)},
        {"London's 01:30 on its spring day", LocalDays::onDate({2025, 3, 30}, 1, 30, *london),
         wall(*london, 2025, 3, 30, 2)},
        {"Auckland's 02:15 on its spring day", LocalDays::onDate({2025, 9, 28}, 2, 15, *auckland),
         wall(*auckland, 2025, 9, 28, 3)},
        {"Santiago's skipped midnight starts its day at 01:00",
         LocalDays::startOfDay(wall(*santiago, 2025, 9, 7, 12), *santiago), wall(*santiago, 2025, 9, 7, 1)},
        {"London's repeated 01:30: the first", LocalDays::onDate({2025, 10, 26}, 1, 30, *london),
         wall(*london, 2025, 10, 26, 0, 30) + 3600},
        {"... and the later when asked", LocalDays::onDate({2025, 10, 26}, 1, 30, *london, true),
         wall(*london, 2025, 10, 26, 0, 30) + 7200},
        {"a day before 23:30 on Santiago's day after its clock goes back: the first 23:30",
         LocalDays::addingDays(wall(*santiago, 2025, 4, 6, 23, 30), -1, *santiago),
         wall(*santiago, 2025, 4, 5, 22, 30) + 3600},
        {"Auckland's repeated 02:30: the first", LocalDays::onDate({2025, 4, 6}, 2, 30, *auckland),
         wall(*auckland, 2025, 4, 6, 1, 30) + 3600},
        {"hour 25 is 01:00 the day after", LocalDays::atWallTime(springNY, 25, 0, *newYork),
         wall(*newYork, 2025, 3, 10, 1)},
        {"minute -30 is 23:30 the day before", LocalDays::atWallTime(springNY, 0, -30, *newYork),
         wall(*newYork, 2025, 3, 8, 23, 30)},
        {"day 32 of January", LocalDays::onDate({2025, 1, 32}, 9, 0, *auckland), wall(*auckland, 2025, 2, 1, 9)},
        {"an hour beyond 32 bits", LocalDays::atWallTime(springNY, kBeyond, 0, *newYork), kNaN},
        {"days beyond 32 bits", LocalDays::startOfDayAfter(springNY, -kBeyond, *newYork), kNaN},
        {"no instant", LocalDays::startOfDay(kNaN, *newYork), kNaN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // NaN compares unequal even to itself, so these cases need a test of their own.
        if (std::isnan(c.expected))
            EXPECT_TRUE(std::isnan(c.got)) << c.got;
        else
            EXPECT_EQ(c.got, c.expected);
    }
    // Without an instant the date is the default one. Two such dates would be equal, yet sameDay
    // must answer false, so it can't rest on comparing dates alone.
    EXPECT_EQ(LocalDays::date(kNaN, *newYork), LocalDays::Date{});
    EXPECT_FALSE(LocalDays::sameDay(kNaN, kNaN, *newYork));
    // One instant, three days: 11 March 2025 14:00 UTC.
    const double instant = 1741701600;
    EXPECT_EQ(LocalDays::date(instant, *newYork), (LocalDays::Date{2025, 3, 11}));
    EXPECT_EQ(LocalDays::date(instant, *auckland), (LocalDays::Date{2025, 3, 12}));
    // 05:00 in New York on 11 March is 09:00 UTC, which is 22:00 that day in Auckland, whereas
    // 14:00 UTC is already 03:00 on the 12th there. In New York both fall on the 11th.
    EXPECT_FALSE(LocalDays::sameDay(instant, wall(*newYork, 2025, 3, 11, 5), *auckland));
    EXPECT_TRUE(LocalDays::sameDay(instant, wall(*newYork, 2025, 3, 11, 5), *newYork));
}

}  // namespace
}  // namespace talvor
