/*
 * Compares what ZoneOffsets and JSDate compute with ICU's answers for the same zones, instants and
 * wall times. The instants come from ICU's own transitions, walked one by one and probed on both
 * sides, and from random draws with fixed seeds. Within a zone, disagreements are counted and the
 * count is checked at the end, so a failure names the zone through the trace but not the instant.
 */
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <random>
#include <string>

#include <unicode/basictz.h>
#include <unicode/gregocal.h>
#include <unicode/tztrans.h>

#include "Morvane/Logic/Dates/JSDate.h"
#include "Morvane/Logic/Dates/ZoneOffsets.h"

namespace {

using morvane::JSDate;
using morvane::ZoneOffsets;

// The caller owns the new zone. ICU answers an unknown id with a zone that behaves as GMT, not
// with null, so a misspelt id would still run and test the wrong rules.
std::unique_ptr<icu::TimeZone> zone(const char* id) {
    return std::unique_ptr<icu::TimeZone>(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(id)));
}

// Zones with gaps and overlaps of every kind: half-hour savings, negative savings, whole-day
// jumps across the date line, offsets in seconds before standard time, rule changes.
const char* const kZones[] = {"UTC",
                              "America/New_York",
                              "America/Los_Angeles",
                              "Europe/Berlin",
                              "Asia/Kolkata",
                              "Australia/Lord_Howe",
                              "Europe/Dublin",
                              "Pacific/Apia",
                              "America/Sao_Paulo",
                              "Asia/Kathmandu",
                              "Africa/Casablanca",
                              "America/St_Johns"};

TEST(ZoneOffsets, TableAgreesWithICUAroundEveryTransition) {
    for (const char* id : kZones) {
        SCOPED_TRACE(id);
        const auto tz = zone(id);
        const auto offsets = ZoneOffsets::of(*tz);
        const auto* basic = dynamic_cast<const icu::BasicTimeZone*>(tz.get());
        ASSERT_NE(basic, nullptr);
        auto icuAt = [&](double t) {
            std::int32_t raw = 0, dst = 0;
            UErrorCode status = U_ZERO_ERROR;
            tz->getOffset(t, false, raw, dst, status);
            return raw + dst;
        };
        auto icuWall = [&](double t) {
            std::int32_t raw = 0, dst = 0;
            UErrorCode status = U_ZERO_ERROR;
            // FORMER twice: inside a gap or an overlap the offset before the change applies. In
            // Berlin a skipped 02:30 is read at +1 h, giving 01:30 UTC, and a repeated 02:30 at +2
            // h, its first occurrence.
            basic->getOffsetFromLocal(t, UCAL_TZ_LOCAL_FORMER, UCAL_TZ_LOCAL_FORMER, raw, dst, status);
            return raw + dst;
        };
        int mismatches = 0;
        icu::TimeZoneTransition transition;
        // Every change up to the year 3000: the table's own up to 2600, read a cycle earlier after.
        for (double t = -5e12; basic->getNextTransition(t, false, transition) && transition.getTime() < 3.25e13;) {
            t = transition.getTime();
            // Read as wall times at the old offset, a one-hour gap covers deltas 0 to 3599999 and
            // a one-hour overlap -3600000 to -1. So 1800000 and -1800000 land inside, 3600000 and
            // -3600001 just outside.
            for (const double delta : {-86400000.0, -7200000.0, -3600001.0, -1800000.0, -1.0, 0.0, 1.0, 1800000.0,
                                       3600000.0, 7200000.0, 86400000.0}) {
                mismatches += offsets->atInstant(t + delta) != icuAt(t + delta);
                // Wall times on both sides of the change and inside its gap or overlap.
                const double wall = t + delta + icuAt(t - 1);
                mismatches += offsets->forWallTime(wall) != icuWall(wall);
            }
        }
        // Far instants, up to the calendar's limit.
        std::mt19937_64 random(11);
        for (int i = 0; i < 2000; ++i) {
            const double t = std::uniform_real_distribution<double>(-1.8e17, 1.8e17)(random);
            mismatches += offsets->atInstant(t) != icuAt(t);
            mismatches += offsets->forWallTime(t) != icuWall(t);
        }
        EXPECT_EQ(mismatches, 0);
    }
}

// Each zone passed in is a separate temporary, gone at the end of its line, so a and b can be one
// object only if zones are matched by something other than object identity.
TEST(ZoneOffsets, SharesOneInstancePerZone) {
    const auto a = ZoneOffsets::of(*zone("Europe/Berlin"));
    const auto b = ZoneOffsets::of(*zone("Europe/Berlin"));
    const auto c = ZoneOffsets::of(*zone("Europe/Paris"));
    EXPECT_EQ(a.get(), b.get());
    EXPECT_NE(a.get(), c.get());
}

// The composition of JSDate is the proleptic Gregorian calendar's lenient one, with a repeated
// wall time resolved to its first instant and a skipped one moved forward; ICU's own calendar,
// set up so, must give the same instants and fields.
TEST(ZoneOffsets, JSDateComposesAsICUsProlepticCalendar) {
    std::mt19937_64 random(7);
    auto between = [&](std::int64_t low, std::int64_t high) {
        return std::uniform_int_distribution<std::int64_t>(low, high)(random);
    };
    for (const char* id : kZones) {
        SCOPED_TRACE(id);
        const auto tz = zone(id);
        const JSDate dates(*tz);
        UErrorCode status = U_ZERO_ERROR;
        icu::GregorianCalendar calendar(*tz, status);
        ASSERT_TRUE(U_SUCCESS(status));
        // Without this the calendar would follow Julian rules before October 1582 and disagree on
        // old dates.
        calendar.setGregorianChange(-std::numeric_limits<double>::infinity(), status);
        calendar.setRepeatedWallTimeOption(UCAL_WALLTIME_FIRST);
        calendar.setSkippedWallTimeOption(UCAL_WALLTIME_LAST);
        int mismatches = 0;
        auto compose = [&](std::int64_t year, std::int64_t month, std::int64_t day, std::int64_t hour,
                           std::int64_t minute, std::int64_t second) {
            // Drops the fields left by the previous call or by setTime below, milliseconds among
            // them; set() does not touch those, and a leftover would shift the result.
            calendar.clear();
            calendar.set(int32_t(year), int32_t(month - 1), int32_t(day), int32_t(hour), int32_t(minute),
                         int32_t(second));
            mismatches += dates.local(year, month, day, hour, minute, second, 0) != calendar.getTime(status);
        };
        // Every wall time around each change of 1900 to 2100, in quarter hours.
        const auto* basic = dynamic_cast<const icu::BasicTimeZone*>(tz.get());
        icu::TimeZoneTransition transition;
        for (double t = -2208988800000; basic->getNextTransition(t, false, transition) && t < 4102444800000;) {
            t = transition.getTime();
            // One millisecond before a change at 02:00 reads 01:59:59.999, so minute + 1 is the
            // change itself. Adding -150 to 150 then spans 23:30 to 04:30, with minutes outside 0
            // to 59 left for both calendars to carry.
            const auto before = *dates.fields(t - 1);
            for (std::int64_t minutes = -150; minutes <= 150; minutes += 15) {
                compose(before.year, before.month, before.day, before.hour, before.minute + 1 + minutes, 0);
            }
        }
        for (int i = 0; i < 3000; ++i) {
            const std::int64_t year = i % 3 == 0 ? between(-3000, 3000) : between(1900, 2100);
            compose(year, between(-13, 26), between(-40, 70), between(-30, 50), between(-90, 150), between(-90, 150));

            const double t = double(between(-100000000000000, 100000000000000));
            calendar.setTime(t, status);
            const auto f = dates.fields(t);
            // EXTENDED_YEAR runs on through 0 and below, where YEAR would count within an era. ICU
            // numbers months from 0 and Sunday as 1, hence the + 1 and - 1. A missing f counts as
            // a mismatch before anything reads it.
            mismatches +=
                !f || f->year != calendar.get(UCAL_EXTENDED_YEAR, status) ||
                f->month != calendar.get(UCAL_MONTH, status) + 1 || f->day != calendar.get(UCAL_DATE, status) ||
                f->hour != calendar.get(UCAL_HOUR_OF_DAY, status) || f->minute != calendar.get(UCAL_MINUTE, status) ||
                f->second != calendar.get(UCAL_SECOND, status) ||
                f->weekday != calendar.get(UCAL_DAY_OF_WEEK, status) - 1;
        }
        EXPECT_TRUE(U_SUCCESS(status));
        EXPECT_EQ(mismatches, 0);
    }
}

}  // namespace
