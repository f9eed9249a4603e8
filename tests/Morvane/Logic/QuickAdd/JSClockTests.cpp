/*
 * Holds the clock's calendar and wall-time arithmetic to the behaviour of JavaScript's Date. Days
 * are counted from 1 January 1970 and a wall time is a day, an hour and a minute, all as doubles
 * so that NaN can stand for an invalid time. Recorded cases cover setting hours in various zones,
 * hand-worked ones cover roll-over and range limits, and a pseudo-random sweep compares the clock
 * with JSDate. The last case follows NaN through the operations.
 */
#include "Morvane/Logic/QuickAdd/JSClock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>

#include "Morvane/JSON/JSONParser.h"
#include "Morvane/JSON/JSONValue.h"
#include "Morvane/Logic/Dates/JSDate.h"
#include "tests/support/fixtures/TestData.h"

namespace morvane {
namespace {

// The zone object is destroyed on return, so a clock that merely referred to it would dangle in
// the tests that use this helper.
JSClock clockIn(const char* zone) {
    const std::unique_ptr<icu::TimeZone> tz(icu::TimeZone::createTimeZone(zone));
    return JSClock(*tz);
}

TEST(JSClockTest, SetsHoursAsJavaScriptDates) {
    const auto path = testsupport::fixture("quickadd/clock_cases.json");
    ASSERT_TRUE(std::filesystem::exists(path)) << "run node tools/js_clock_oracle.js";
    const JSONValue cases = JSONParser::parse(testsupport::readFile(path));
    ASSERT_TRUE(cases.arrayValue());
    // An emptied fixture would otherwise pass without running a single case.
    ASSERT_GT(cases.arrayValue()->size(), 100u);
    for (const JSONValue& c : *cases.arrayValue()) {
        const JSClock clock = clockIn((*c["zone"]).stringValue()->c_str());
        const double day = *(*c["day"]).numberValue(), h = *(*c["h"]).numberValue(), min = *(*c["min"]).numberValue();
        SCOPED_TRACE(*(*c["zone"]).stringValue() + " " + std::to_string(day) + " " + std::to_string(h) + ":" +
                     std::to_string(min));
        const auto& wall = *(*c["wall"]).arrayValue();
        const JSClock::Wall expected{*wall[0].numberValue(), *wall[1].numberValue(), *wall[2].numberValue()};
        // The starting time of 07:07 is arbitrary: hour and minute are both replaced, so neither 7
        // may leak into the result.
        const JSClock::Wall got = clock.setHours({day, 7, 7}, h, min);
        EXPECT_EQ(got, expected);
        EXPECT_EQ(clock.localStamp({day, h, min}), *(*c["stamp"]).stringValue());
        // The argument is the local time written as milliseconds as if it were UTC; the clock has
        // to take off the zone's offset.
        EXPECT_EQ(clock.utcFromLocal(day * 86400000 + h * 3600000 + min * 60000), *(*c["utc"]).numberValue());
        EXPECT_EQ(clock.weekday(got.day), *(*c["weekday"]).numberValue());
        // The way back from the instant must give the wall time that setHours returned, not the
        // hour and minute put in, which need not exist on that day.
        const auto lt = clock.localTime(*(*c["utc"]).numberValue());
        EXPECT_EQ((JSClock::Wall{lt.day, lt.h, lt.min}), expected);
    }
}

TEST(JSClockTest, CalendarArithmeticRollsOverAsJavaScript) {
    const JSClock clock = clockIn("UTC");
    const double jan31 = double(JSClock::daysFromCivil(2026, 1, 31));
    // makeDay counts months from 0 and daysFromCivil from 1, so this is 29 February 2026, which
    // rolls over to 1 March. Month -1 below is December of the year before.
    EXPECT_EQ(JSClock::makeDay(2026, 1, 29), double(JSClock::daysFromCivil(2026, 3, 1)));
    EXPECT_EQ(JSClock::makeDay(2026, -1, 1), double(JSClock::daysFromCivil(2025, 12, 1)));
    // The year 400000 lies beyond the 100 million days from 1970 that a JavaScript date can hold.
    EXPECT_TRUE(std::isnan(JSClock::makeDay(400000, 0, 1)));
    EXPECT_TRUE(std::isnan(JSClock::makeDay(NAN, 0, 1)));
    EXPECT_EQ(clock.setDate(jan31, 0), double(JSClock::daysFromCivil(2025, 12, 31)));
    // Setting February on the 31st asks for 31 February: 31 - 28 gives 3 March in 2026, and 31 -
    // 29 gives 2 March in the leap year 2028.
    EXPECT_EQ(clock.setMonth(jan31, 1), double(JSClock::daysFromCivil(2026, 3, 3)));
    EXPECT_EQ(clock.setMonth(double(JSClock::daysFromCivil(2028, 1, 31)), 1),
              double(JSClock::daysFromCivil(2028, 3, 2)));
    EXPECT_EQ(clock.setFullYear(double(JSClock::daysFromCivil(2024, 2, 29)), 2025),
              double(JSClock::daysFromCivil(2025, 3, 1)));
    // Day 0 was a Thursday, which is 4 when Sunday is 0; the day before checks that negative
    // counts do not yield a negative weekday.
    EXPECT_EQ(clock.weekday(0), 4);
    EXPECT_EQ(clock.weekday(-1), 3);
    EXPECT_TRUE(std::isnan(clock.weekday(NAN)));
    EXPECT_EQ(JSClock::civilFromDays(0), (JSClock::Civil{1970, 1, 1}));
    // 1 January 2000 is day 10957; adding 31 for January and 29 for the leap February makes 11017.
    EXPECT_EQ(JSClock::daysFromCivil(2000, 3, 1), 11017);
    // A finite day outside the range falls back to 1 January of year 0, and setDate then counts on
    // from that date. Infinity and NaN do not take this path and stay NaN.
    EXPECT_EQ(clock.civil(1e9), (JSClock::Civil{0, 1, 1}));
    EXPECT_EQ(clock.dateOfMonth(-1e9), 1);
    EXPECT_TRUE(std::isnan(clock.dateOfMonth(INFINITY)));
    EXPECT_EQ(clock.setDate(1e9, 2), JSClock::makeDay(0, 0, 2));
    EXPECT_TRUE(std::isnan(clock.setMonth(NAN, 1)));
}

// The clock's local day, wall and stamp agree with JSDate's fields in the same zone on random
// whole-minute instants from 1970 to 2099 (earlier offsets with seconds have no whole-minute wall).
TEST(JSClockTest, AgreesWithJSDateFields) {
    for (const char* zone : {"America/New_York", "Europe/Berlin", "Australia/Lord_Howe", "Asia/Kolkata"}) {
        const std::unique_ptr<icu::TimeZone> tz(icu::TimeZone::createTimeZone(zone));
        const JSClock clock(*tz);
        const JSDate date(*tz);
        // A fixed seed makes the sweep repeat the same instants on each run. It must not be zero,
        // since the shifts and xors below would then produce nothing but zeros.
        std::uint32_t x = 2463534242u;
        for (int i = 0; i < 2000; ++i) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            // The remainder is in minutes, and 68,000,000 of them are about 129 years, which sets
            // the upper end of the range.
            const double instant = double(x % 68000000u) * 60000;
            const auto f = date.fields(instant);
            ASSERT_TRUE(f);
            const auto lt = clock.localTime(instant);
            SCOPED_TRACE(std::string(zone) + " " + std::to_string(instant));
            EXPECT_EQ(clock.civil(lt.day), (JSClock::Civil{f->year, f->month, f->day}));
            EXPECT_EQ(clock.weekday(lt.day), double(f->weekday));
            EXPECT_EQ(lt.h, double(f->hour));
            EXPECT_EQ(lt.min, double(f->minute));
            EXPECT_EQ(clock.localStamp({lt.day, lt.h, lt.min}), date.localStamp(instant));
        }
    }
}

TEST(JSClockTest, InvalidTimesFlowThroughAsNaN) {
    const JSClock clock = clockIn("Europe/Berlin");
    // One invalid field spoils all three, so a caller may test the day alone.
    const JSClock::Wall bad = clock.setHours({NAN, 0, 0}, 1, 2);
    EXPECT_TRUE(std::isnan(bad.day) && std::isnan(bad.h) && std::isnan(bad.min));
    EXPECT_TRUE(std::isnan(clock.setHours({1, 0, 0}, INFINITY, 0).day));
    // The hour and minute are valid here, yet the whole stamp turns to NaN because the day is out
    // of range. The next line does the same with a day that is finite but huge.
    EXPECT_EQ(clock.localStamp({JSClock::makeDay(400000, 0, 1), 23, 59}), "NaN-NaN-NaNTNaN:NaN:NaN");
    EXPECT_EQ(clock.localStamp({1e300, 0, 0}), "NaN-NaN-NaNTNaN:NaN:NaN");
    EXPECT_TRUE(std::isnan(clock.utcFromLocal(NAN)));
}

}  // namespace
}  // namespace morvane
