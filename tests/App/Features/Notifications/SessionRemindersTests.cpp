/*
 * Checks how session reminders are picked and handed to the notification centre. plan() is called
 * directly for the choice and its order, then the same snapshot is told to a SessionReminders
 * object and its log lines are compared. Both use the same fixed time, and the zone is set before
 * any local time is made.
 */
#include "App/Features/Notifications/SessionReminders.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Morvane/Runtime/MainLoop.h"
#include "tests/support/fixtures/DefaultZone.h"
#include "tests/support/fixtures/LocalInstant.h"
#include "tests/support/fixtures/SteppedClock.h"
#include "tests/support/program/Telling.h"
#include "tests/support/services/CallLog.h"
#include "tests/support/services/FakeNotifications.h"

namespace talvor {
namespace {

using testsupport::localInstant;
using Reminder = PlannerSnapshot::SessionReminder;

// Snapshot times are doubles that count milliseconds from the epoch.
double millis(std::chrono::system_clock::time_point at) {
    return static_cast<double>(std::chrono::duration_cast<std::chrono::milliseconds>(at.time_since_epoch()).count());
}

// Only the last "@" counts, an id without one is used whole, and "@x" leaves an empty name.
TEST(SessionReminders, NamesTheSessionBeforeTheLastAtSign) {
    const std::pair<const char*, const char*> cases[] = {{"a@b@c", "a@b"}, {"s1@2025", "s1"}, {"s1", "s1"}, {"@x", ""}};
    for (const auto& [id, session] : cases) EXPECT_EQ(SessionReminders::sessionId(id), session) << id;
}

TEST(SessionReminders, SchedulesTheTwentyNextInTheirMinute) {
    testsupport::DefaultZone zone("America/New_York");
    morvane::MainLoop loop{morvane::MainLoop::Clock::virtualTime};
    testsupport::CallLog log{loop};
    testsupport::FakeNotifications centre{log};
    const auto now = localInstant(2025, 3, 10, 10, 0);
    // One request with the "session-" prefix and one without, to show that the clean-up goes by
    // prefix and spares "later-a1".
    centre.requests = {{"session-old", {}, Notifications::IntervalTrigger{1}},
                       {"later-a1", {}, Notifications::IntervalTrigger{1}}};
    const testsupport::SteppedClock clock(now);
    SessionReminders reminders(centre, clock);

    // The first update removes every "session-", even with nothing to add.
    testsupport::tell(reminders, std::nullopt);
    loop.runUntilIdle();
    EXPECT_EQ(centre.identifiers(), std::vector<std::string>{"later-a1"});

    PlannerSnapshot snapshot;
    snapshot.signedIn = true;
    // A start at exactly the current time is no longer upcoming: the plan below begins with s1.
    snapshot.sessionReminders.push_back({"now", millis(now), "Now", ""});
    // Added from the latest to the earliest, so the plan has to sort them.
    for (int i = 25; i > 0; --i)
        snapshot.sessionReminders.push_back({"s" + std::to_string(i) + "@p", millis(now) + i * 60'000.0, "T", "B"});
    // 100 seconds ahead is 10:01:40, between s1 at 10:01:00 and s2 at 10:02:00. It is therefore
    // second in the plan, and its trigger falls in the same minute as s1.
    snapshot.sessionReminders.push_back({"tie@p", millis(now) + 60'000.0 + 40'000.0, "Tie", "B"});
    // Far beyond what an integer time can hold, so it must be neither converted blindly nor put
    // among the next ones.
    snapshot.sessionReminders.push_back({"far", 1e300, "Far", "B"});
    const auto planned = SessionReminders::plan(snapshot.sessionReminders, now);
    // Twenty is the cap: s1, tie and s2 to s19 fill it, and s20 to s25 are left out.
    ASSERT_EQ(planned.size(), 20u);
    EXPECT_EQ(planned[0].id, "s1@p");
    EXPECT_EQ(planned[1].id, "tie@p");
    log.take();
    testsupport::tell(reminders, snapshot);
    loop.runUntilIdle();
    const auto lines = log.take();
    // Two lines come before the twenty adds, so the first add is at index 2. The identifier keeps
    // the full id, while sessionId has the part after "@" cut off.
    ASSERT_EQ(lines.size(), 22u);
    EXPECT_EQ(lines[2], "@0 notifications.add session-s1@p [SESSION] T / B {sessionId=s1} @2025-03-10 10:01");
    EXPECT_EQ(lines[3], "@0 notifications.add session-tie@p [SESSION] Tie / B {sessionId=tie} @2025-03-10 10:01");
}

}  // namespace
}  // namespace talvor
