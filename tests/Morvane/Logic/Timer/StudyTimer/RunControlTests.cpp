// Starting, pausing, ticking and ending a run on the virtual clock, as the host sees it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Morvane/JSON/JSONValue.h"
#include "tests/Morvane/Logic/Timer/StudyTimer/TimerBench.h"

using morvane::JSONValue;
using timertest::TimerBench;

namespace {

// Matches the whole text of a call, so arguments count. The helper below compares beginnings
// instead.
bool contains(const std::vector<std::string>& calls, const std::string& call) {
    return std::find(calls.begin(), calls.end(), call) != calls.end();
}

// The calls that match one of the prefixes, in order.
std::vector<std::string> only(const std::vector<std::string>& calls, std::initializer_list<std::string_view> prefixes) {
    std::vector<std::string> out;
    for (const std::string& call : calls) {
        for (const std::string_view prefix : prefixes) {
            if (call.starts_with(prefix)) {
                out.push_back(call);
                // Without this a call that matches two of the prefixes would be listed twice.
                break;
            }
        }
    }
    return out;
}

}  // namespace

// The identifier is built from the clock and one random number, then kept in storage. A stored one
// is used as it is, without a new write or a new random number.
TEST(StudyTimerRun, DeviceIdentifierIsMadeOnceAndKept) {
    TimerBench bench;
    const auto ids = timertest::nodeIds(1000000, 0.123456789);
    EXPECT_EQ(bench.make().device(), ids.device);
    EXPECT_EQ(bench.host.storage["pln_device_id"], ids.device);
    // A timer that has not yet followed another device's run names its own device as the owner.
    EXPECT_EQ(*bench.timer->by().stringValue(), ids.device);

    bench.host.storage["pln_device_id"] = "my-device";
    bench.host.randoms = {0.9};
    bench.host.takeCalls();
    EXPECT_EQ(bench.make().device(), "my-device");
    EXPECT_FALSE(contains(bench.host.calls, "storageSet pln_device_id my-device"));
    EXPECT_EQ(bench.host.randoms.size(), 1u);  // no random number drawn

    bench.host.storage["pln_device_id"] = "";
    EXPECT_EQ(bench.make().device().substr(0, 1), "d");
}

// Starting sets the end as a point in time, 1000000 + 1500 * 1000 = 2500000, and arms a one-second
// tick and a timeout for the end.
TEST(StudyTimerRun, StartArmsTheTimersAndSavesTheRecord) {
    TimerBench bench;
    auto& timer = bench.make();
    bench.host.takeCalls();
    timer.toggle();
    EXPECT_EQ(timer.endAt(), 2500000);
    EXPECT_EQ(timer.uiState(), "running");
    const auto calls = bench.host.takeCalls();
    const auto timers = only(calls, {"setInterval", "setTimeout", "clearTimer"});
    // Asserted because the lines below index the list. The order is part of the check.
    ASSERT_EQ(timers.size(), 3u);
    EXPECT_TRUE(timers[0].starts_with("setInterval 1000 #"));
    EXPECT_EQ(timers[1], "clearTimer none");
    // The timeout is due 20 ms after the end, 1500000 + 20, so that it does not fire just before
    // the time is up. The clearing before it finds no earlier timeout.
    EXPECT_TRUE(timers[2].starts_with("setTimeout 1500020 #"));
    const auto ids = timertest::nodeIds(1000000, 0.5);
    // Compared as text, so the order of the keys counts too. A running record holds "endAt" and no
    // remaining seconds.
    EXPECT_EQ(bench.host.storage["pln_timer_state"],
              R"({"v":1,"uid":null,"total":1500,"classId":null,"sessionId":null,"running":true,"endAt":2500000,)"
              R"("rev":"","by":")" +
                  timertest::nodeIds(1000000, 0.123456789).device + R"(","run":"rlfls)" + ids.runTail +
                  R"(","at":1000000})");
    EXPECT_TRUE(contains(calls, "effect keepAwake true"));
}

// Pausing rounds the remaining time up to whole seconds, and resuming counts from that rounded
// value under the same run identifier.
TEST(StudyTimerRun, PauseKeepsWholeSecondsAndResumeKeepsTheRun) {
    TimerBench bench;
    auto& timer = bench.make();
    timer.toggle();
    const JSONValue run = timer.run();
    // Leaves 61.2 seconds, which become 62 on pausing. The 5 seconds spent paused do not count, so
    // the new end is the time of resuming plus 62000 ms.
    bench.advance(1500000 - 61200);
    timer.toggle();
    EXPECT_EQ(timer.secs(), 62);
    EXPECT_EQ(timer.uiState(), "paused");
    bench.advance(5000);
    timer.toggle();
    EXPECT_EQ(timer.endAt(), bench.host.clock() + 62000);
    EXPECT_EQ(timer.run(), run);

    // A tick three seconds late shows the new time; a second tick in the same second nothing.
    bench.host.wallAhead = 3000;
    // The wall clock has moved 3 seconds without a timer firing, so the tick works out 62 - 3 = 59
    // from the end and does not subtract one second per call.
    timer.tickNow();
    EXPECT_EQ(timer.secs(), 59);
    // Cleared after the first tick, so that the list shows whether the second one reports a change
    // although the seconds are the same.
    bench.changes.clear();
    timer.tickNow();
    EXPECT_TRUE(bench.changes.empty());
}

// Follows the end of a run through all that the host sees: the alarm, the log, the mark against
// logging twice, the toast and, a turn later, the notification.
TEST(StudyTimerRun, EndOfRunInOrder) {
    TimerBench bench;
    auto& timer = bench.make();
    timer.toggle();
    timer.openPopOut(false);
    timer.showPill();
    bench.host.takeCalls();
    bench.changes.clear();
    // One millisecond early, the latest tick was at 1499000 ms and shows 1 second. The tick at
    // 1500000 ms then ends the run, 20 ms before the end timeout would.
    bench.advance(1499999);
    EXPECT_EQ(timer.secs(), 1);  // the last tick before the end
    bench.advance(1);
    const auto calls = bench.host.takeCalls();
    const auto visible = only(calls, {"effect", "toast", "runLater", "mutate", "storageSet pln_timer_logged_run"});
    // The run identifier is read after the end, so the timer must still hold it then. The log
    // entry is written before the mark, and the toast follows both.
    const std::vector<std::string> expected = {
        "effect alarm true",
        "mutate",
        "storageSet pln_timer_logged_run " + *timer.run().stringValue(),
        "toast success Time's up! Great work",
        "runLater",
        // After the turn.
        "effect notifyEnd Time\u2019s up | 25 min session done. Time for a break.",
    };
    // keepAwake effects interleave; compare the rest.
    std::vector<std::string> withoutWake;
    for (const auto& call : visible) {
        if (!call.starts_with("effect keepAwake")) withoutWake.push_back(call);
    }
    EXPECT_EQ(withoutWake, expected);
    EXPECT_FALSE(timer.pill());
    ASSERT_TRUE(timer.banner());
    EXPECT_TRUE(timer.banner()->withStop);
    // The window was opened by the user, so it stays after the end and just changes its button.
    EXPECT_EQ(timer.popOut()->label, "Start");
    EXPECT_EQ(timer.uiState(), "ready");
    EXPECT_EQ(timer.secs(), 1500);
    EXPECT_EQ(bench.documentText("focus"),
              R"({"days":{"1969-12-31":{"m":25,"c":{}}},"streak":{"count":0,"lastDate":""}})");
    // The pill went before the alarm rang.
    const auto pill = std::find(bench.changes.begin(), bench.changes.end(), "pill");
    const auto alarm = std::find(bench.changes.begin(), bench.changes.end(), "alarmRinging");
    // Both iterators point into the same list, so the smaller one is the earlier change.
    EXPECT_LT(pill, alarm);
}

// The length for the next run is set as soon as a run ends, and the start follows 900 ms later.
TEST(StudyTimerRun, AutoStartAlternatesFocusAndBreak) {
    {
        TimerBench bench;
        bench.setSetting("timerAutoStart", true);
        auto& timer = bench.make();
        timer.toggle();
        std::vector<double> lengths;
        for (int run = 0; run < 3; ++run) {
            // The length is read anew in each round, because the previous round switched between
            // 1500 and 300 seconds.
            bench.advance(timer.total() * 1000);
            EXPECT_FALSE(timer.running());
            bench.advance(899);
            EXPECT_FALSE(timer.running());
            bench.advance(1);
            EXPECT_TRUE(timer.running());
            // Collected after the automatic start, so the list begins with the break that follows
            // the first focus run: 300, 1500, 300.
            lengths.push_back(timer.total());
        }
        EXPECT_EQ(lengths, (std::vector<double>{300, 1500, 300}));
    }
    // A 40-minute run is followed by the focus length.
    TimerBench other;
    other.setSetting("timerAutoStart", true);
    auto& second = other.make();
    second.applyStartupLength();
    second.set(40);
    second.toggle();
    // This is 20 ms past the end of 2400 seconds and well before the 900 ms are over, so the new
    // length is checked while the timer still waits.
    other.advance(2400020);
    EXPECT_EQ(second.total(), 1500);
}

// The end button chooses its message by the studied time, by whether the length is that of a
// break, by a linked session and by whether the run was logged before.
TEST(StudyTimerRun, EndButtonMessages) {
    struct Case {
        const char* name;
        double length;        // seconds
        double studied;       // seconds before the end button
        bool breakSetting10;  // "timerBreak" 10
        bool session;
        bool loggedBefore;
        const char* toast;
    };
    // 29 / 60 rounds to 0 and logs nothing. 600 seconds count as a break because that case sets
    // the break length to 10 minutes. The session case logs the 12 minutes studied, not the 30
    // planned.
    const Case cases[] = {
        {"29 seconds", 1500, 29, false, false, false, "info Ended. Under a minute, so nothing was logged"},
        // Math.round(30 / 60) is 1: half a minute already counts.
        {"30 seconds", 1500, 30, false, false, false, "success Logged 1 min of study"},
        {"a ten-minute break", 600, 300, true, false, false, "info Break ended"},
        {"twelve minutes of focus", 1500, 720, false, false, false, "success Logged 12 min of study"},
        {"with a session", 1800, 720, false, true, false, "success Logged 12 min and ticked off Read ch. 4"},
        {"a focus run logged before", 1500, 720, false, false, true, "info Ended"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TimerBench bench;
        if (c.breakSetting10) bench.setSetting("timerBreak", 10);
        bench.setDocument("assignments", R"([{"id":"a1","title":"Essay"}])");
        bench.setDocument("plan", R"({"sessions":[{"id":"s1","assignmentId":"a1","title":"Read ch. 4","minutes":30,)"
                                  R"("dayKey":"1969-12-31","start":1150,"end":1180}]})");
        auto& timer = bench.make();
        if (c.session) {
            timer.startSession("s1");
        } else {
            timer.set(c.length / 60);
            timer.toggle();
        }
        // Has to come after the start, since the mark is tied to the identifier of the current
        // run.
        if (c.loggedBefore) timer.markLogged(timer.run());
        bench.advance(c.studied * 1000);
        // Starting a session may leave messages of its own. The end button must add exactly one.
        bench.host.toasts.clear();
        timer.end();
        ASSERT_EQ(bench.host.toasts.size(), 1u);
        EXPECT_EQ(bench.host.toasts[0].first + " " + bench.host.toasts[0].second, c.toast);
        EXPECT_EQ(timer.uiState(), "ready");
        EXPECT_FALSE(timer.sessionId());
    }
}

// The setting is compared with the JSON value false itself. Values that JavaScript treats as
// false, such as 0 and null, still let the alarm sound.
TEST(StudyTimerRun, OnlyJSONFalseSilencesTheAlarm) {
    for (const JSONValue& sounding : {JSONValue(0), JSONValue("off"), JSONValue(nullptr)}) {
        TimerBench loud;
        loud.setSetting("timerSound", sounding);
        auto& other = loud.make();
        other.toggle();
        loud.advance(1500020);
        EXPECT_TRUE(contains(loud.host.calls, "effect alarm true")) << sounding.description();
    }
}

// Turning the sound off removes the alarm effect and the banner's stop button, but not the banner.
// After a stop the banner is marked as leaving and goes 220 ms later.
TEST(StudyTimerRun, SilentAlarmAndBannerLifetime) {
    TimerBench bench;
    bench.setSetting("timerSound", false);
    auto& timer = bench.make();
    timer.toggle();
    bench.advance(1500020);
    EXPECT_FALSE(contains(bench.host.calls, "effect alarm true"));
    ASSERT_TRUE(timer.banner());
    EXPECT_FALSE(timer.banner()->withStop);

    // A stop, a new alarm within 220 ms, then the first stop's removal: the new banner stays.
    const auto first = timer.banner()->id;
    timer.stopAlarm(false);
    EXPECT_TRUE(timer.banner()->leaving);
    bench.advance(100);
    timer.playAlarm();
    ASSERT_TRUE(timer.banner());
    EXPECT_NE(timer.banner()->id, first);
    // The first removal was due 220 ms after the stop, and 100 + 400 ms have now passed. It must
    // have skipped the new banner, which has a different id.
    bench.advance(400);
    ASSERT_TRUE(timer.banner());
    EXPECT_FALSE(timer.banner()->leaving);
    timer.stopAlarm(false);
    // 219 ms after the second stop the banner is still there, and one more millisecond removes it.
    bench.advance(219);
    EXPECT_TRUE(timer.banner());
    bench.advance(1);
    EXPECT_FALSE(timer.banner());
}
