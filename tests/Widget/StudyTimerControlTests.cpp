/*
 * Checks the state and text of the study timer control. value() turns a feed into a running flag
 * and a short label: being signed out overrides everything, then ringing, then the timer's state.
 * currentValue() does the same from the feed file on disk. The table runs each timer through
 * value() signed in and signed out, and the second test goes from a missing file to a torn one and
 * then a good one.
 */
#include "Widget/StudyTimerControl.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <memory>

#include "tests/support/fixtures/TemporaryFolder.h"

namespace talvor {
namespace {

using Value = StudyTimerControl::Value;

WidgetData::Timer timer(const char* state, double total, double secsLeft, std::optional<double> endAt = std::nullopt,
                        bool ringing = false) {
    WidgetData::Timer out;
    out.state = std::string(state);
    out.total = total;
    out.secsLeft = secsLeft;
    out.endAt = endAt;
    out.ringing = ringing;
    return out;
}

TEST(StudyTimerControl, ValueFromTheFeedsTimer) {
    const icu::Locale locale("en_US");
    const std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone("America/New_York"));
    const double end = 1765810800;  // 2025-12-15 15:00 UTC: 10:00 in New York
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        std::optional<WidgetData::Timer> timer;
        Value value;
    };
    // Times are cut to whole seconds or minutes: 125.9 s shows as 2:05 and 90 s as 1 min. Numbers
    // out of range saturate: +inf becomes the largest signed 64-bit count of seconds, which is
    // 2562047788015215 h 30 min 7 s. For ready, the division by 60 comes before the conversion,
    // since 1e300 gives the largest 64-bit number itself and not a sixtieth of it. NaN gives 0,
    // and a paused time of -inf shows as 0:00.
    const Case cases[] = {
        {"ringing comes before the state", timer("running", 1500, 0, end, true), {false, "Time’s up"}},
        {"running without an end", timer("running", 1500, 900), {true, "Running"}},
        {"running with an end", timer("running", 1500, 900, end), {true, "Until " + shortTime(end, locale, *zone)}},
        {"paused, seconds truncated", timer("paused", 1500, 125.9), {false, "Paused · 2:05"}},
        {"paused past an hour", timer("paused", 7200, 3600), {false, "Paused · 1:00:00"}},
        {"ready 1500", timer("ready", 1500, 0), {false, "Start · 25 min"}},
        {"ready 90", timer("ready", 90, 0), {false, "Start · 1 min"}},
        {"any other state as ready", timer("", 600, 0), {false, "Start · 10 min"}},
        {"no timer", std::nullopt, {false, "Sign in"}},
        // Numbers the feed may hold but no clock can: never an undefined conversion.
        {"paused NaN", timer("paused", 1500, nan), {false, "Paused · 0:00"}},
        {"paused -inf", timer("paused", 1500, -inf), {false, "Paused · 0:00"}},
        {"paused +inf", timer("paused", 1500, inf), {false, "Paused · 2562047788015215:30:07"}},
        {"ready NaN", timer("ready", nan, 0), {false, "Start · 0 min"}},
        {"ready 1e300", timer("ready", 1e300, 0), {false, "Start · 9223372036854775807 min"}},
        {"ready -1e300", timer("ready", -1e300, 0), {false, "Start · -9223372036854775808 min"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WidgetData feed;
        feed.signedIn = true;
        feed.timer = c.timer;
        EXPECT_EQ(StudyTimerControl::value(feed, locale, *zone), c.value);
        // Signed out, the timer in the feed must not show through, whatever its state.
        feed.signedIn = false;
        EXPECT_EQ(StudyTimerControl::value(feed, locale, *zone), (Value{false, "Sign in"}));
    }
    EXPECT_EQ(StudyTimerControl::value(std::nullopt, locale, *zone), (Value{false, "Sign in"}));
    EXPECT_EQ(StudyTimerControl::previewValue(), (Value{false, "Start"}));
    // The same formatter as every widget time: en_US puts a narrow no-break space before "AM".
    EXPECT_EQ(shortTime(end, locale, *zone), "10:00\u202FAM");
}

TEST(StudyTimerControl, ReadsTheFeedFileOnceAndSignsInWithoutAReadableOne) {
    testsupport::TemporaryFolder support;
    const icu::Locale locale("en_US");
    const std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone("UTC"));
    EXPECT_EQ(StudyTimerControl::currentValue(support.path(), locale, *zone), (Value{false, "Sign in"}));
    // Text cut off inside a literal, like a half-written file, gives the same value as no file.
    std::ofstream(WidgetData::file(support.path())) << "{\"signedIn\": tr";
    EXPECT_EQ(StudyTimerControl::currentValue(support.path(), locale, *zone), (Value{false, "Sign in"}));
    WidgetData feed;
    feed.signedIn = true;
    feed.timer = timer("paused", 1500, 900);
    // save() gives a true value on failure, so false means the file was written, in place of the
    // broken one.
    ASSERT_FALSE(feed.save(support.path()));
    EXPECT_EQ(StudyTimerControl::currentValue(support.path(), locale, *zone), (Value{false, "Paused · 15:00"}));
}

}  // namespace
}  // namespace talvor
