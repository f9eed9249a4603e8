// The focus sound's choice, level, preview and run-following effects, and keep-awake.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "tests/Morvane/Logic/Timer/StudyTimer/TimerBench.h"

using morvane::JSONValue;
using timertest::TimerBench;

namespace {

// Keeps the calls in their original order, so the tests can check that one sound stops before the
// next starts. Where there is no " #", find returns npos and substr keeps the whole text, as with
// "clearTimer none".
std::vector<std::string> effectsAndTimers(std::vector<std::string> calls) {
    std::vector<std::string> out;
    for (auto& call : calls) {
        if (call.starts_with("effect focus") || call.starts_with("setTimeout 3000") || call.starts_with("clearTimer")) {
            // Handles differ from run to run of the suite only by order; keep the kind.
            out.push_back(call.substr(0, call.find(" #")));
        }
    }
    return out;
}

}  // namespace

TEST(StudyTimerFocusSound, ChoiceVolumeAndGain) {
    struct Case {
        JSONValue stored;
        double volume;
    };
    // Null and unreadable text fall back to 0.5, numeric text is read as a number, true counts as
    // 1, and values outside 0 to 1 are clamped: 7 becomes 1 and -1 becomes 0.
    const Case volumes[] = {{JSONValue(nullptr), 0.5}, {JSONValue("abc"), 0.5}, {JSONValue("0.25"), 0.25},
                            {JSONValue(7), 1},         {JSONValue(-1), 0},      {JSONValue(true), 1}};
    for (const Case& c : volumes) {
        TimerBench bench;
        bench.setSetting("focusSoundVolume", c.stored);
        EXPECT_EQ(bench.make().focusVolume(), c.volume) << c.stored.description();
    }
    TimerBench bench;
    auto& timer = bench.make();
    EXPECT_EQ(timer.focusVolume(), 0.5);  // absent
    // The gain is not linear in the volume: 0.5 gives 0.4 here and 1 gives 1.6 below, both fitting
    // 1.6 × volume².
    EXPECT_DOUBLE_EQ(timer.focusGain(), 0.4);
    bench.setSetting("focusSound", "Rain");
    // Choices are matched with case, so an unknown spelling reads as "off" rather than as the
    // nearest sound.
    EXPECT_EQ(timer.focusChoice(), "off");
    bench.setSetting("focusSound", "rain");
    EXPECT_EQ(timer.focusChoice(), "rain");
    // JSON cannot hold NaN, so the settings document must still get a number from this call.
    timer.focusSoundSetVolume(std::nan(""), true);
    EXPECT_EQ(bench.documentText("settings").find(R"("focusSoundVolume":0)") != std::string::npos, true);
    timer.focusSoundSetVolume(1, false);
    EXPECT_EQ(timer.focusGain(), 1.6);
}

TEST(StudyTimerFocusSound, PreviewWhileIdle) {
    TimerBench bench;
    auto& timer = bench.make();
    // Drains the calls made while the timer was built, so the list below holds just what the pick
    // caused.
    bench.host.takeCalls();
    timer.focusSoundPick("waves");
    EXPECT_EQ(effectsAndTimers(bench.host.takeCalls()),
              (std::vector<std::string>{"effect focusStart waves", "effect focusTarget 0.4 0.5", "clearTimer none",
                                        "setTimeout 3000"}));
    // One second in, the first preview still has two to go, so the second pick has to replace a
    // sound that is playing.
    bench.advance(1000);
    timer.focusSoundPick("brown");
    // The old sound is stopped before the new one starts, and the pending timer is cleared before
    // another is set. Without that, the first timer would end the new preview after 2000 ms
    // instead of 3000.
    EXPECT_EQ(effectsAndTimers(bench.host.takeCalls()),
              (std::vector<std::string>{"effect focusStop 0.6", "effect focusStart brown", "effect focusTarget 0.4 0.5",
                                        "clearTimer", "setTimeout 3000"}));
    // 2999 ms after the second pick the preview still runs, and one more millisecond ends it,
    // which pins the restarted timer to the full 3000.
    bench.advance(2999);
    EXPECT_TRUE(timer.focusPreviewing());
    bench.advance(1);
    EXPECT_EQ(effectsAndTimers(bench.host.takeCalls()), (std::vector<std::string>{"effect focusStop 1.2"}));
    EXPECT_FALSE(timer.focusCurrent());
}

TEST(StudyTimerFocusSound, FollowsTheRun) {
    struct Case {
        const char* name;
        double total;
        bool ownDevice;
        bool linkedSession;
        bool plays;
    };
    // The second and third cases both last 300 seconds: length alone makes a break, but a linked
    // session of that length still plays.
    const Case cases[] = {
        {"focus run", 1500, true, false, true},
        {"break", 300, true, false, false},
        {"break-length session", 300, true, true, true},
        {"another device's run", 1500, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TimerBench bench;
        bench.setSetting("focusSound", "rain");
        bench.setDocument("assignments", R"([{"id":"a1"}])");
        bench.setDocument("plan", R"({"sessions":[{"id":"s1","assignmentId":"a1","minutes":5}]})");
        auto& timer = bench.make();
        if (c.linkedSession) {
            timer.startSession("s1");
        } else {
            // The timer is set in minutes while the cases are in seconds: 1500 / 60 = 25 and 300 /
            // 60 = 5.
            timer.set(c.total / 60);
            if (!c.ownDevice) {
                // Another device's run, taken over from the shared record at start-up.
                bench.setSetting("liveTimer",
                                 R"({"v":1,"id":"t1","at":5000000,"total":1500,"classId":null,"sessionId":null,)"
                                 R"("by":"other","run":"r1","state":"running","endAt":2000000})");
                auto& follower = bench.make();
                EXPECT_TRUE(follower.running());
                EXPECT_FALSE(follower.focusCurrent());
                // The follower is checked on its own; the steps below would act on the first
                // timer, which has no part in this case.
                continue;
            }
            timer.toggle();
        }
        EXPECT_EQ(timer.focusCurrent().has_value(), c.plays);
        if (c.plays) {
            // Empties the log first, so the stop found below can come from the pause and not from
            // the start of the run.
            bench.host.takeCalls();
            timer.toggle();  // pause
            EXPECT_FALSE(timer.focusCurrent());
            const auto calls = bench.host.takeCalls();
            EXPECT_NE(std::find(calls.begin(), calls.end(), "effect focusStop 0.8"), calls.end());
        }
    }
}

TEST(StudyTimerFocusSound, KeepAwakeOnlyOffForJSONFalse) {
    // 0, null and the text "false" are near misses that leave keep-awake on; the JSON value false
    // alone turns it off.
    for (const JSONValue& stored : {JSONValue(0), JSONValue(nullptr), JSONValue("false"), JSONValue(false)}) {
        TimerBench bench;
        bench.setSetting("timerWakeLock", stored);
        auto& timer = bench.make();
        timer.toggle();
        const bool off = stored == JSONValue(false);
        EXPECT_EQ(timer.wakeWanted(), !off) << stored.description();
        // Switching off takes effect at once whatever is stored. Switching on goes back to the
        // stored value, so a stored false still keeps the screen lock unwanted after the second
        // call.
        timer.wakeLockSettingChanged(false);
        EXPECT_FALSE(timer.wakeWanted());
        timer.wakeLockSettingChanged(true);
        EXPECT_EQ(timer.wakeWanted(), !off);
    }
}
