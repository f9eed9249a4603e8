// The run shared between devices through the document's "liveTimer", and the end-of-run push.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/Morvane/Logic/Timer/StudyTimer/TimerBench.h"

using morvane::JSONValue;
using morvane::StudyTimer;
using timertest::TimerBench;

namespace {

// Gives the stored text of the shared record. A missing value and one that is not text both come
// back as an empty string, so callers can search the result without a check.
std::string liveTimer(const testsupport::RecordingTimerHost& host) {
    const auto settings = host.document.settings();
    const auto stored = (*settings.objectValue())["liveTimer"];
    return stored && stored->stringValue() ? *stored->stringValue() : "";
}

// Counts by the beginning of a call, so a short prefix such as "cloud" takes in all calls of that
// kind.
int count(const std::vector<std::string>& calls, std::string_view prefix) {
    return int(std::count_if(calls.begin(), calls.end(), [&](const std::string& c) { return c.starts_with(prefix); }));
}

// Two devices of one student on one loop; `sync` copies one document to the other and lets
// the receiver take the run over, as a host does when a changed document arrives.
struct TwoDevices {
    // Declared before the hosts and timers that use it. Members are destroyed in reverse order, so
    // the loop outlives them.
    morvane::MainLoop loop{morvane::MainLoop::Clock::virtualTime};
    testsupport::RecordingTimerHost a{loop}, b{loop};
    std::unique_ptr<StudyTimer> timerA, timerB;
    TwoDevices() {
        for (auto* host : {&a, &b}) {
            host->user = "u1";
            // Gives both devices a push subscription, so that the absence of a request from one of
            // them comes from its role in the run.
            host->document.set("pushSubscriptions", morvane::JSONParser::parse(R"([{"endpoint":"x"}])"));
        }
        // Distinct random numbers, so that records written in one instant differ.
        for (int i = 1; i < 100; ++i) {
            // The first device draws from 0.005 to 0.495 and the second from 0.505 to 0.995, so
            // the two ranges share no number.
            a.randoms.push_back(i / 200.0);
            b.randoms.push_back(0.5 + i / 200.0);
        }
        // The identifiers must be stored before the timers are made, or each timer would make up
        // its own.
        a.storage["pln_device_id"] = "dev-a";
        b.storage["pln_device_id"] = "dev-b";
        timerA = std::make_unique<StudyTimer>(a);
        timerB = std::make_unique<StudyTimer>(b);
        timerA->restore();
        timerB->restore();
    }
    bool sync(testsupport::RecordingTimerHost& from, testsupport::RecordingTimerHost& to, StudyTimer& receiver) {
        // Copies the settings, which hold the shared record, and nothing else. The focus logs stay
        // separate, so a test can see which device logged the run.
        to.document.set("settings", from.document.settings());
        return receiver.adoptShared(false);
    }
    void advance(double ms) { loop.advance(morvane::MainLoop::Duration(static_cast<long long>(ms))); }
};

}  // namespace

// A paused run restored from local storage is published during the restore when a user is signed
// in. The shared record carries the remaining seconds where a running one carries its end.
TEST(StudyTimerShared, PausedRecordText) {
    TimerBench bench(1000);
    bench.host.user = "u1";
    bench.host.storage["pln_device_id"] = "d1";
    // Stored before the timer is made, because the restore reads it. The run identifier r1 must
    // reappear in the published record.
    bench.host.storage["pln_timer_state"] = R"({"v":1,"total":1500,"secs":600,"classId":"c1","run":"r1"})";
    bench.setDocument("classes", R"([{"id":"c1"}])");
    bench.host.randoms = {0.123456789};
    auto& timer = bench.make();
    const auto ids = timertest::nodeIds(1000, 0.123456789);
    EXPECT_EQ(liveTimer(bench.host),
              R"({"v":1,"id":"trs)" + ids.shortTail +
                  R"(","at":1000,"total":1500,"classId":"c1","sessionId":null,"by":"d1","run":"r1",)"
                  R"("state":"paused","secs":600})");
    EXPECT_TRUE(timer.linked());
    EXPECT_EQ(*timer.sharedId().stringValue(), "trs" + ids.shortTail);
    // The saved record names the shared one it published.
    EXPECT_NE(bench.host.storage["pln_timer_state"].find(R"("rev":"trs)" + ids.shortTail), std::string::npos);
}

// A device writes the idle record to end a run it shares. Doing so drops its link, so later
// changes of an idle timer write nothing.
TEST(StudyTimerShared, IdleRecordOnlyFromALinkedDevice) {
    {
        TimerBench bench;
        bench.host.user = "u1";
        auto& timer = bench.make();
        timer.toggle();
        bench.advance(60000);
        timer.toggle();  // paused: published, linked
        ASSERT_TRUE(timer.linked());
        // Leaves out the writes of starting and pausing, so the count below belongs to the reset
        // alone.
        bench.host.takeCalls();
        timer.reset();
        EXPECT_NE(liveTimer(bench.host).find(R"("state":"idle")"), std::string::npos);
        EXPECT_FALSE(timer.linked());
        EXPECT_EQ(count(bench.host.takeCalls(), "mutate"), 1);
        timer.set(30);  // ready again: nothing more
        EXPECT_EQ(count(bench.host.takeCalls(), "mutate"), 0);
    }

    // In both rounds the run is started and paused, which would publish a record for a signed-in
    // user. Being signed out or blocked by the host prevents it.
    for (const bool signedOut : {true, false}) {
        TimerBench quiet;
        if (!signedOut) {
            quiet.host.user = "u1";
            quiet.host.blocked = true;
        }
        auto& other = quiet.make();
        other.toggle();
        other.toggle();
        EXPECT_EQ(liveTimer(quiet.host), "");
    }
}

// A record is accepted as JSON text with the number 1 as its version and a known state. What is
// rejected must read as absent and must not be taken over.
TEST(StudyTimerShared, ReadingRejectsOddRecords) {
    const char* records[] = {
        R"({"v":"1","id":"t1","state":"idle"})",
        R"({"v":1,"id":"","state":"idle"})",
        R"({"v":1,"id":"t1","state":"stopped"})",
        R"([1])",
        "not json",
        "",
    };
    for (const char* text : records) {
        TimerBench bench;
        bench.setSetting("liveTimer", text);
        auto& timer = bench.make();
        EXPECT_FALSE(timer.sharedRead()) << text;
        EXPECT_FALSE(timer.adoptShared(false)) << text;
    }
    TimerBench object;
    // The fields are all valid here, but the value is an object and not the text of one, so it is
    // not read.
    object.setSetting("liveTimer", morvane::JSONParser::parse(R"({"v":1,"id":"t1","state":"idle"})"));
    EXPECT_FALSE(object.make().sharedRead());
}

// The record names the device that owns the run. A device that follows takes over the state
// without writing it back, which would otherwise send the two records round in circles, and it
// leaves the push and the log to the owner.
TEST(StudyTimerShared, TwoDevicesFollowOneRun) {
    TwoDevices d;
    d.timerA->toggle();
    d.loop.runUntilIdle();  // A's push request
    EXPECT_EQ(count(d.a.calls, "cloud timerPush"), 1);
    d.b.takeCalls();
    ASSERT_TRUE(d.sync(d.a, d.b, *d.timerB));
    EXPECT_TRUE(d.timerB->running());
    EXPECT_EQ(d.timerB->endAt(), d.timerA->endAt());
    // The owner stays dev-a on the second device. This is what keeps the second device from
    // logging the run at its end.
    EXPECT_EQ(*d.timerB->by().stringValue(), "dev-a");
    d.loop.runUntilIdle();
    EXPECT_EQ(count(d.b.takeCalls(), "cloud"), 0);  // B asks no push and writes no record back
    EXPECT_FALSE(d.sync(d.a, d.b, *d.timerB));      // the same record again

    d.advance(60000);
    // Control is not tied to the owner: the second device may pause, and the first then follows it
    // in the same way.
    d.timerB->toggle();  // B pauses
    ASSERT_TRUE(d.sync(d.b, d.a, *d.timerA));
    EXPECT_EQ(d.timerA->uiState(), "paused");
    EXPECT_EQ(d.timerA->secs(), d.timerB->secs());

    d.timerA->toggle();  // A resumes and the run goes to its end on both
    ASSERT_TRUE(d.sync(d.a, d.b, *d.timerB));
    // Both lists are emptied after the last exchange, so what follows comes from the end of the
    // run. No more syncing happens, and each device reaches the end by its own timers.
    d.a.takeCalls();
    d.b.takeCalls();
    // About 60 seconds were used before the pause, so a full 1500 seconds is more than enough to
    // pass the end on both.
    d.advance(1500000);
    const auto callsA = d.a.takeCalls(), callsB = d.b.takeCalls();
    EXPECT_EQ(count(callsA, "storageSet pln_timer_logged_run"), 1);
    EXPECT_EQ(count(callsB, "storageSet pln_timer_logged_run"), 0);
    EXPECT_NE(d.a.document["focus"]->description().find("25"), std::string::npos);
    EXPECT_EQ(d.b.document["focus"]->description().find("25"), std::string::npos);
    // One "idle" record, from the device that logged the run.
    EXPECT_NE(liveTimer(d.a).find(R"("state":"idle")"), std::string::npos);
    EXPECT_EQ(liveTimer(d.b).find(R"("state":"idle")"), std::string::npos);
    // The following device changes no document at the end. Its copy of the shared record still
    // says the run is on until the next exchange.
    EXPECT_EQ(count(callsB, "mutate"), 0);
}

// A running record needs at least 1000 ms left to be taken over as running. With less the run
// counts as ended, and it is logged here if this device owns it and it ended less than 12 hours
// ago.
TEST(StudyTimerShared, TakeoverTimesAndLogging) {
    struct Case {
        const char* name;
        std::string record;
        bool running;
        double secs;
        bool logged;
    };
    const auto record = [](const std::string& by, double endAt) {
        return R"({"v":1,"id":"t9","at":1,"total":1500,"classId":null,"sessionId":null,"by":")" + by +
               R"(","run":"r9","state":"running","endAt":)" + morvane::jsNumberString(endAt) + "}";
    };
    // With the clock at 1000000, an end at 1001000 leaves exactly 1000 ms and shows 1 second,
    // while 1000999 falls short by one. The 12-hour limit itself is already too late.
    const Case cases[] = {
        {"1000 ms left", record("dev-1", 1001000), true, 1, false},
        {"999 ms left: ended, and logged here", record("dev-1", 1000999), false, 1500, true},
        {"own, ended 11 h ago", record("dev-1", 1000000 - 11 * 3600000.0), false, 1500, true},
        {"own, ended 12 h ago", record("dev-1", 1000000 - 12 * 3600000.0), false, 1500, false},
        {"another device's", record("dev-2", 1000000 - 3600000.0), false, 1500, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TimerBench bench;
        bench.host.user = "u1";
        bench.host.storage["pln_device_id"] = "dev-1";
        // The timer is made without a restore and the record is set afterwards, so the first
        // attempt to take it over comes too early and must be refused.
        auto& timer = bench.make(false);
        bench.setSetting("liveTimer", c.record);
        EXPECT_FALSE(timer.adoptShared(false));  // before restore
        timer.restore();                         // takes the record over, forced
        bench.host.toasts.clear();
        EXPECT_EQ(timer.running(), c.running);
        EXPECT_EQ(timer.secs(), c.secs);
        // The device that logs the run also publishes the idle record. One that does not log
        // leaves the shared record as it found it.
        const bool idleWritten = liveTimer(bench.host).find(R"("state":"idle")") != std::string::npos;
        EXPECT_EQ(idleWritten, c.logged);
        EXPECT_EQ(bench.documentText("focus").find(R"("m":25)") != std::string::npos, c.logged);
        // Whatever became of the record, it has been dealt with once and must not be taken over or
        // logged again.
        EXPECT_FALSE(timer.adoptShared(false));  // nothing new
    }
}

// The remaining time of a paused record is kept between 1 second and the length of the run. Zero,
// null and text become 1, 2000 is cut to 1500, and 89.5 is rounded up to 90.
TEST(StudyTimerShared, PausedTakeoverBounds) {
    const std::pair<const char*, double> cases[] = {
        {"0", 1}, {"null", 1}, {R"("abc")", 1}, {"2000", 1500}, {"89.5", 90}};
    for (const auto& [secs, expected] : cases) {
        TimerBench bench;
        bench.setSetting("liveTimer",
                         std::string(R"({"v":1,"id":"t9","total":1500,"state":"paused","secs":)") + secs + "}");
        EXPECT_EQ(bench.make().secs(), expected) << secs;
    }
}

// The request is put off until the turn is over, so that several changes in one turn lead to one
// decision based on the final state.
TEST(StudyTimerPush, RequestAndWithdrawal) {
    {
        TimerBench bench;
        bench.host.user = "u1";
        bench.setDocument("pushSubscriptions", R"([{"endpoint":"x"}])");
        auto& timer = bench.make();
        timer.toggle();
        EXPECT_TRUE(bench.host.cloudWrites.empty());  // written after the turn
        // Lets the deferred work run. The request then names the length in minutes and the end of
        // the run, 1000000 + 1500000 = 2500000.
        bench.settle();
        ASSERT_EQ(bench.host.cloudWrites.size(), 1u);
        EXPECT_EQ(bench.host.calls.back(),
                  R"(cloud timerPush="{\"endpoint\":\"\",\"mins\":25,\"kind\":\"focus\"}" timerPushAt=2500000)");
        // The host answers the write here. The timer counts the push as set on a successful
        // answer.
        bench.host.completeCloudWrite(true);
        EXPECT_TRUE(timer.pushSet());

        // Start and pause in one turn: no request; the withdrawal because the run is linked.
        timer.reset();
        bench.host.takeCalls();
        timer.toggle();
        timer.toggle();
        bench.settle();
        const auto calls = bench.host.takeCalls();
        EXPECT_EQ(count(calls, "cloud timerPush=delete timerPushAt=delete"), 1);
        // The opening quote in the prefix singles out real requests, since a withdrawal has the
        // word delete in that place.
        EXPECT_EQ(count(calls, "cloud timerPush=\""), 0);
    }

    // The JSON value false turns requests off. The text "false" does not, so that case still
    // writes one.
    for (const auto& [notifications, writes] : {std::pair{JSONValue(false), 0}, std::pair{JSONValue("false"), 1}}) {
        TimerBench other;
        other.host.user = "u1";
        other.setDocument("pushSubscriptions", R"([{"endpoint":"x"}])");
        other.setSetting("notifications", notifications);
        other.make().toggle();
        other.settle();
        EXPECT_EQ(int(other.host.cloudWrites.size()), writes) << notifications.description();
    }
}

// Covers the answer to the permission question. A refusal shows the given reason and leaves the
// setting off, and a consent turns it on and confirms it.
TEST(StudyTimerPush, NotificationAnswer) {
    TimerBench bench;
    bench.host.user = "u1";
    bench.setDocument("pushSubscriptions", R"([{"endpoint":"x"}])");
    bench.setSetting("notifications", false);
    auto& timer = bench.make();
    timer.enablePushFinished(false, "Permission denied");
    EXPECT_EQ(bench.host.toasts.back(), (std::pair<std::string, std::string>{"error", "Permission denied"}));
    EXPECT_NE(bench.documentText("settings").find(R"("notifications":false)"), std::string::npos);
    // Started and paused again, so there is a run but no end to announce when the consent arrives.
    timer.toggle();
    timer.toggle();  // paused
    bench.settle();
    bench.host.takeCalls();
    timer.enablePushFinished(true, "");
    bench.settle();
    EXPECT_NE(bench.documentText("settings").find(R"("notifications":true)"), std::string::npos);
    EXPECT_EQ(bench.host.toasts.back().second, "Notifications on. You\u2019ll get one when the timer ends.");
    // With the run paused, turning notifications on must not schedule a push request.
    EXPECT_EQ(count(bench.host.takeCalls(), "runLater"), 0);
}
