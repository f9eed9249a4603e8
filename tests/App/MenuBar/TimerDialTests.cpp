/*
 * Checks the dial's view as a pure function of a timer and a moment, the interval at which it asks
 * to be redrawn, and the short flash when the alarm starts. The view and interval tests need no
 * loop, as the moment is passed in. The flash test uses the virtual loop to find the exact end.
 */
#include "App/MenuBar/TimerDial.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

namespace talvor {
namespace {

using morvane::MainLoop;

constexpr double kNowMillis = 1'700'000'000'000;  // 2023-11-14 22:13:20 UTC
const PlannerSnapshot::Instant kNow{std::chrono::milliseconds(static_cast<std::int64_t>(kNowMillis))};

// Takes secs and total in seconds but endAt in milliseconds since 1970, where 0 means no end.
PlannerSnapshot::Timer timerOf(const char* state, bool running, double secs, double total, double endAt,
                               const char* kind = "focus", bool ringing = false) {
    PlannerSnapshot::Timer timer;
    timer.state = state;
    timer.running = running;
    timer.secs = secs;
    timer.total = total;
    timer.endAt = endAt;
    timer.kind = kind;
    timer.ringing = ringing;
    return timer;
}

TEST(TimerDial, ShowsTheRunAtAMoment) {
    const std::unique_ptr<icu::TimeZone> york(icu::TimeZone::createTimeZone("America/New_York"));
    const icu::Locale english("en_US");
    struct Case {
        const char* name;
        PlannerSnapshot::Timer timer;
        const char* caption;
        std::optional<std::string> ends;
        double progress;
        const char* time;
    };
    // Progress is 1 - left / total: a stopwatch paused at 90 of 600 s gives 0.85. A ready timer
    // stays at 0, a total of 0 gives 0 rather than a division, and ringing gives 1. Now is 5:13:20
    // PM in New York, so 59.2 s later is 5:14, and the time left rounds up to "01:00". The huge
    // value is held at the largest signed 64-bit number, 9223372036854775807 s, which is
    // 153722867280912930 minutes and 7 s.
    const Case cases[] = {
        {"ready: no arc", timerOf("ready", false, 600, 1500, 0), "Focus", {}, 0, "10:00"},
        {"59.2 s left", timerOf("running", true, 0, 1500, kNowMillis + 59'200), "Focus", "Ends 5:14\u202FPM",
         1 - 59.2 / 1500, "01:00"},
        {"0.4 s left", timerOf("running", true, 0, 1500, kNowMillis + 400), "Focus", "Ends 5:13\u202FPM",
         1 - 0.4 / 1500, "00:01"},
        {"past the end", timerOf("running", true, 0, 1500, kNowMillis - 3000), "Focus", "Ends 5:13\u202FPM", 1,
         "00:00"},
        {"180 minutes", timerOf("paused", false, 10800, 10800, 0), "Paused", {}, 0, "180:00"},
        {"total 0", timerOf("running", true, 0, 0, kNowMillis + 5000, "break"), "Break", "Ends 5:13\u202FPM", 0,
         "00:05"},
        {"stopwatch",
         timerOf("running", true, 0, 600, kNowMillis + 300'000, "stopwatch"),
         "Stopwatch",
         {},
         0.5,
         "05:00"},
        {"paused stopwatch", timerOf("paused", false, 90, 600, 0, "stopwatch"), "Paused", {}, 0.85, "01:30"},
        {"running without an end", timerOf("running", false, 30, 60, 0), "Focus", {}, 0.5, "00:30"},
        {"ringing", timerOf("ready", false, 0, 0, 0, "focus", true), "Focus", {}, 1, "00:00"},
        {"seconds past 64 bits", timerOf("paused", false, 1e300, 1e300, 0), "Paused", {}, 0, "153722867280912930:07"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TimerDialView view = TimerDialView::make(c.timer, kNow, false, *york, english);
        EXPECT_EQ(view.caption, c.caption);
        EXPECT_EQ(view.ends, c.ends);
        EXPECT_NEAR(view.progress, c.progress, 1e-12);
        // No arc is drawn at zero progress.
        EXPECT_EQ(view.arc, c.progress > 0);
        EXPECT_EQ(view.time, c.time);
        EXPECT_EQ(view.complete, c.timer.ringing);
    }
    EXPECT_EQ(TimerDialView::make(timerOf("ready", false, 0, 0, 0), kNow, true, *york, english).trackOpacity, 0.2);

    // A running timer asks for a redraw every 33 ms, or each second when the second argument is
    // true. Ringing or paused, it asks for none.
    EXPECT_EQ(TimerDialView::redrawInterval(timerOf("running", true, 0, 60, 1), false), MainLoop::Duration(33));
    EXPECT_EQ(TimerDialView::redrawInterval(timerOf("running", true, 0, 60, 1), true), MainLoop::Duration(1000));
    EXPECT_EQ(TimerDialView::redrawInterval(timerOf("running", true, 0, 60, 1, "focus", true), false), std::nullopt);
    EXPECT_EQ(TimerDialView::redrawInterval(timerOf("paused", false, 0, 60, 0), false), std::nullopt);
}

TEST(TimerDial, TheFlashComesWithTheAlarmAndEndsOnItsOwnTime) {
    // Created before the flash, which is not handed the loop although its end depends on the loop
    // being advanced.
    MainLoop loop(MainLoop::Clock::virtualTime);
    DialFlash flash;
    flash.ringing(true);  // already ringing when first drawn: no flash
    EXPECT_FALSE(flash.on());
    flash.ringing(false);
    flash.ringing(true);
    EXPECT_TRUE(flash.on());
    loop.advance(MainLoop::Duration(599));
    EXPECT_TRUE(flash.on());
    loop.advance(MainLoop::Duration(1));
    EXPECT_FALSE(flash.on());

    // Stopped: off at once. Rung again before 0.6 s: the first end still comes.
    flash.ringing(false);
    flash.ringing(true);
    loop.advance(MainLoop::Duration(100));
    flash.ringing(false);
    EXPECT_FALSE(flash.on());
    loop.advance(MainLoop::Duration(100));
    // Rings 200 ms after the previous ring. Stopping did not cancel that ring's end, so this flash
    // lasts 400 ms instead of 600.
    flash.ringing(true);
    EXPECT_TRUE(flash.on());
    loop.advance(MainLoop::Duration(400));  // 0.6 s after the first ring
    EXPECT_FALSE(flash.on());
}

}  // namespace
}  // namespace talvor
