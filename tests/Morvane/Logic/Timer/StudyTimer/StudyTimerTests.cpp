// The timer's derived values, its surfaces and its lifetime against the host.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "tests/Morvane/Logic/Timer/StudyTimer/TimerBench.h"

using morvane::JSONValue;
using morvane::StudyTimer;
using timertest::TimerBench;

// The half-minute cases fix how lengths round. With no break setting, 270 s (4.5 min) still counts
// as the five-minute break, while 330 s (5.5 min) does not. The setting is in minutes and must be
// a number: 600 s matches 10 but not the string "10".
TEST(StudyTimerValues, KindsClockTextAndState) {
    struct KindCase {
        double secs;
        std::optional<JSONValue> breakSetting;
        const char* kind;
    };
    const KindCase kinds[] = {{300, std::nullopt, "break"},  {270, std::nullopt, "break"},
                              {330, std::nullopt, "focus"},  {1500, std::nullopt, "focus"},
                              {600, JSONValue(10), "break"}, {600, JSONValue("10"), "focus"}};
    for (const KindCase& c : kinds) {
        TimerBench bench;
        if (c.breakSetting) bench.setSetting("timerBreak", *c.breakSetting);
        EXPECT_EQ(bench.make().kindOf(c.secs), c.kind) << c.secs;
    }
    // Minutes do not roll over into hours, so 7200 s reads "120:00". The seconds are padded as
    // text: "5.5" already has three characters and gets no leading zero.
    const std::pair<double, const char*> clocks[] = {{1500, "25:00"}, {65, "01:05"}, {7200, "120:00"},
                                                     {5.5, "00:5.5"}, {0, "00:00"},  {59, "00:59"}};
    for (const auto& [seconds, text] : clocks) EXPECT_EQ(StudyTimer::fmt(seconds), text) << seconds;

    TimerBench bench;
    auto& timer = bench.make();
    timer.toggle();
    // The wall clock has moved on by 1409.5 s while the loop has not been advanced, so the studied
    // time must come from the clock and not from ticks. The half second is dropped.
    bench.host.wallAhead = 1500000 - 90500;  // 90.5 s left
    EXPECT_EQ(timer.studiedSecs(), 1409);
}

TEST(StudyTimerValues, PlanSessionIsFoundByStrictId) {
    TimerBench bench;
    // The ids 7 and "7" differ only in type, and "n" tells which session was found. The number 3
    // and the object without an id must be passed over without matching an absent id.
    bench.setDocument("plan", R"({"sessions":[3,{"x":1},{"id":7,"n":1},{"id":"7","n":2},{"id":null,"n":3}]})");
    auto& timer = bench.make();
    EXPECT_EQ((*timer.planSession(JSONValue("7"))->objectValue())["n"]->numberValue(), 2);
    EXPECT_EQ((*timer.planSession(JSONValue(7))->objectValue())["n"]->numberValue(), 1);
    EXPECT_EQ((*timer.planSession(JSONValue(nullptr))->objectValue())["n"]->numberValue(), 3);
    EXPECT_FALSE(timer.planSession(std::nullopt));
    EXPECT_FALSE(timer.planSession(JSONValue("8")));
    // A "sessions" value that is not an array counts as having no sessions.
    bench.setDocument("plan", R"({"sessions":{}})");
    EXPECT_FALSE(timer.planSession(JSONValue("7")));
}

TEST(StudyTimerSurfaces, PillAndPopOut) {
    TimerBench bench;
    auto& timer = bench.make();
    timer.toggle();
    timer.showPill();
    timer.showPill();
    EXPECT_EQ(*timer.pill(), (StudyTimer::Pill{true, "pause"}));
    // The visible pill follows the timer: pausing changes the icon with no new call to showPill.
    timer.toggle();
    EXPECT_EQ(timer.pill()->icon, "play");
    timer.showPill();
    EXPECT_EQ(timer.pill()->icon, "play");

    // Setting a label while no pop-out is open must not create one.
    timer.pipSetLabel("Start");
    EXPECT_FALSE(timer.popOut());
    // Drops the calls recorded while toggling, so that the comparison below sees the pop-out's
    // effects alone. Three requests to open give one open and one focus.
    bench.host.takeCalls();
    timer.openPopOut(false);
    timer.openPopOut(true);
    timer.openPopOut(false);
    EXPECT_EQ(bench.host.takeCalls(), (std::vector<std::string>{"effect pipOpen false", "effect pipFocus"}));
    EXPECT_EQ(*timer.popOut(), (StudyTimer::PopOut{"Start", false}));
    timer.popOutClosed();
    EXPECT_FALSE(timer.popOut());
}

TEST(StudyTimerLifetime, PendingActionsFindTheTimerGone) {
    TimerBench bench;
    bench.host.user = "u1";
    bench.setDocument("pushSubscriptions", R"([{"endpoint":"x"}])");
    auto& timer = bench.make();
    timer.toggle();                // interval, end timeout, deferred push request
    timer.focusSoundPick("rain");  // preview timer
    timer.playAlarm();             // wake release
    timer.stopAlarm(false);        // banner removal
    bench.settle();                // the push request is written and waits for its completion
    // Without a write in flight, completing it after the reset would prove nothing, so the test
    // stops here.
    ASSERT_EQ(bench.host.cloudWrites.size(), 1u);
    // This comes after settle() so that its work is still queued when the timer is destroyed.
    timer.notifyEnd(25, "focus");  // a runLater
    // The reference `timer` dangles from here on. Calls recorded up to this point are then thrown
    // away, so that any later one must come from a callback that outlived the timer.
    bench.timer.reset();
    bench.host.takeCalls();
    bench.host.completeCloudWrite(true);
    // 2000 s is longer than the 1500 s session, so the end timeout would have come due as well.
    bench.advance(2000000);
    bench.settle();
    EXPECT_TRUE(bench.host.takeCalls().empty());
}

TEST(StudyTimerValues, ObserversHearOfChangesOnly) {
    TimerBench bench;
    auto& timer = bench.make();
    // make() attaches the observer before it restores, so notices from restoring may already be in
    // the list.
    bench.changes.clear();
    timer.set(25);  // the same length: nothing changes
    EXPECT_TRUE(bench.changes.empty());
    timer.set(std::nan(""));
    timer.set(std::nan(""));  // NaN never equals itself: each assignment counts
    EXPECT_EQ(std::count(bench.changes.begin(), bench.changes.end(), "secs"), 2);
    EXPECT_EQ(std::count(bench.changes.begin(), bench.changes.end(), "total"), 2);
}
