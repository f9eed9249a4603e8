// Saving the run locally and bringing it back at start-up.
#include <gtest/gtest.h>

#include <string>

#include "tests/Morvane/Logic/Timer/StudyTimer/TimerBench.h"

using timertest::TimerBench;

namespace {

// The "by" field of the records below is compared with this identifier to tell whether the run
// belongs to this device.
const std::string kDevice = "dev-1";

// A stored record: `fields` go between "v" and "at".
std::string record(const std::string& fields) {
    // The comma is part of the prefix, so the fields must not be empty and must come without
    // braces of their own.
    return R"({"v":1,)" + fields + "}";
}

}  // namespace

// A save before the restore would overwrite the stored run with the start-up state, so changes
// made until then are not written.
TEST(StudyTimerState, NothingIsSavedBeforeRestoreAndUnchangedStatesWriteOnce) {
    TimerBench bench;
    // Passing false leaves out the restore, which the test then calls itself after the run has
    // started.
    auto& timer = bench.make(false);
    timer.toggle();
    EXPECT_FALSE(bench.host.storage.contains("pln_timer_state"));
    timer.restore();
    timer.saveState();
    EXPECT_TRUE(bench.host.storage.contains("pln_timer_state"));
    bench.host.takeCalls();
    bench.advance(5000);  // the ticks change "secs", which a running record does not carry
    timer.saveState();
    // Other storage writes are allowed. Just the timer record must not be written again, since a
    // running record describes the time by its end and stays the same while the seconds count
    // down.
    for (const auto& call : bench.host.takeCalls())
        EXPECT_FALSE(call.starts_with("storageSet pln_timer_state")) << call;
}

// The clock stands at 1000000, so an end at 1030200 leaves 30.2 seconds. That is rounded up to 31,
// and the end is moved to match: 1000000 + 31000 = 1031000. The run keeps its identifier, which
// later decides whether it was logged already.
TEST(StudyTimerState, RunningRecordResumesAtItsEnd) {
    TimerBench bench;
    bench.host.storage["pln_device_id"] = kDevice;
    bench.host.storage["pln_timer_state"] = record(
        R"("uid":null,"total":1500,"classId":null,"sessionId":null,"running":true,"endAt":1030200,"rev":"","by":"dev-1","run":"r1","at":999000)");
    auto& timer = bench.make();
    EXPECT_TRUE(timer.running());
    EXPECT_EQ(timer.secs(), 31);
    EXPECT_EQ(timer.endAt(), 1031000);
    EXPECT_EQ(*timer.run().stringValue(), "r1");
    // Asserted first because the next line reads through the pill. A restored run shows it without
    // being asked.
    ASSERT_TRUE(timer.pill());
    EXPECT_EQ(timer.pill()->icon, "pause");
}

// A run whose end passed while nothing was open is logged at the next start if it ended recently
// enough and does not belong to another device. In all cases the timer itself comes back ready at
// full length.
TEST(StudyTimerState, RunEndedWhileClosedIsLoggedOnce) {
    struct Case {
        const char* name;
        double endedAgo;  // ms
        const char* by;
        bool logged;
    };
    const Case cases[] = {
        {"two hours ago", 7200000, "dev-1", true},
        {"thirteen hours ago", 13 * 3600000.0, "dev-1", false},
        {"another device", 7200000, "dev-2", false},
        {"no device", 7200000, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TimerBench bench;
        bench.host.storage["pln_device_id"] = kDevice;
        // With the clock at 1000000 ms these ends are negative, before the epoch. They are still
        // valid times and must not be taken for missing ones.
        const double endAt = 1000000 - c.endedAgo;
        bench.host.storage["pln_timer_state"] =
            record(R"("uid":null,"total":1500,"classId":null,"sessionId":null,"running":true,"endAt":)" +
                   morvane::jsNumberString(endAt) + R"(,"rev":"","by":")" + c.by + R"(","run":"r1","at":1)");
        auto& timer = bench.make();
        EXPECT_EQ(timer.uiState(), "ready");
        EXPECT_EQ(timer.secs(), 1500);
        const std::string focus = bench.documentText("focus");
        // 1500 seconds are 25 minutes, and the log holds them as "m":25. Searching for that piece
        // leaves the day and the class out of the comparison.
        EXPECT_EQ(focus.find(R"("m":25)") != std::string::npos, c.logged) << focus;
        EXPECT_EQ(bench.host.toasts.size(), c.logged ? 1u : 0u);
        if (c.logged) {
            EXPECT_EQ(bench.host.toasts[0].second,
                      "Your 25-minute timer finished while Planner was closed. It still counts.");
            // The next launch logs nothing more.
            bench.host.toasts.clear();
            // Makes a second timer on the same storage and documents. The toast must not come
            // again and the minutes must not be added twice.
            bench.make();
            EXPECT_TRUE(bench.host.toasts.empty());
            EXPECT_EQ(bench.documentText("focus"), focus);
        }
    }
}

// Two levels of damage are told apart. A record that cannot be trusted as a whole leaves the
// default 1500 seconds, while one with a usable length but an odd remaining time is kept and
// starts from its full length.
TEST(StudyTimerState, ForeignOrDamagedRecordsAreIgnored) {
    struct Case {
        const char* stored;
        const char* user;
        double secs;  // after restore
        double total;
    };
    // The version, a length of 0, another user's id, a list, broken text and null lead to the
    // default. A record with a user id is still accepted when nobody is signed in, and numbers
    // written as text are read. Remaining times of 0, below 0, above the length or absent become
    // 600, as do ends that are text or, like 1e400, beyond the range of a double.
    const Case cases[] = {
        {R"({"v":2,"uid":null,"total":600,"secs":300})", "", 1500, 1500},
        {R"({"v":1,"uid":null,"total":0,"secs":300})", "", 1500, 1500},
        {R"({"v":1,"uid":"a","total":600,"secs":300})", "b", 1500, 1500},
        {R"({"v":1,"uid":"a","total":600,"secs":300})", "", 300, 600},
        {R"({"v":1,"total":"600","secs":"300"})", "", 300, 600},
        {R"({"v":1,"total":600,"secs":0})", "", 600, 600},
        {R"({"v":1,"total":600,"secs":2000})", "", 600, 600},
        {R"({"v":1,"total":600,"secs":-5})", "", 600, 600},
        {R"({"v":1,"total":600})", "", 600, 600},
        {R"({"v":1,"total":600,"running":true,"endAt":"soon"})", "", 600, 600},
        {R"({"v":1,"total":600,"running":true,"endAt":1e400})", "", 600, 600},
        {R"([1,2])", "", 1500, 1500},
        {R"({"v":1,)", "", 1500, 1500},
        {R"(null)", "", 1500, 1500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        TimerBench bench;
        // Cases without a user leave the host signed out.
        if (*c.user) bench.host.user = c.user;
        bench.host.storage["pln_timer_state"] = c.stored;
        auto& timer = bench.make();
        EXPECT_EQ(timer.secs(), c.secs);
        EXPECT_EQ(timer.total(), c.total);
        EXPECT_FALSE(timer.running());
        EXPECT_TRUE(bench.host.toasts.empty());
    }
}

// Links are checked against the documents at restore. A class that is gone is dropped, and so is a
// session that is gone or that is present but already done, as s2 is. The length and the remaining
// time survive either way.
TEST(StudyTimerState, RestoredClassAndSessionMustStillExist) {
    TimerBench bench;
    bench.setDocument("classes", R"([{"id":"c1","name":"Biology"}])");
    bench.setDocument("assignments", R"([{"id":"a1"}])");
    bench.setDocument("plan",
                      R"({"sessions":[{"id":"s1","assignmentId":"a1"},{"id":"s2","assignmentId":"a1","done":true}]})");
    const struct {
        const char* fields;
        std::optional<std::string> classId, sessionId;
    } cases[] = {
        {R"("classId":"c1","sessionId":"s1")", "c1", "s1"},
        {R"("classId":"c9","sessionId":"s2")", std::nullopt, std::nullopt},
        {R"("classId":"","sessionId":"s9")", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fields);
        // One bench serves all cases: each round replaces the stored record, and the new timer
        // restores from it.
        bench.host.storage["pln_timer_state"] = record(std::string(c.fields) + R"(,"total":600,"secs":300)");
        auto& timer = bench.make();
        EXPECT_EQ(timer.classId(), c.classId);
        EXPECT_EQ(timer.sessionId(), c.sessionId);
    }
}
