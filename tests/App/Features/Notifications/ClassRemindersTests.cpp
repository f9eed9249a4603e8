/*
 * Checks class reminders in two ways: the planning function alone, with a given time and zone, and
 * the whole object against a fake notification centre whose calls are logged on virtual time.
 * Telling the object a snapshot or calling reschedule() only starts work; the requests appear once
 * the loop has run. Each cycle asks for the pending requests, removes its own and adds the new
 * plan, so the log shows both what was planned and what was replaced.
 */
#include "App/Features/Notifications/ClassReminders.h"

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
#include "tests/support/services/FakeShell.h"

namespace talvor {
namespace {

using testsupport::localInstant;
using Day = PlannerSnapshot::ScheduleDay;
using Block = PlannerSnapshot::ScheduleDay::Block;

// The start is in minutes after midnight, so 540 is 09:00, and the period ends 50 minutes later.
Block period(std::int64_t s, std::string classId, std::string title = "Biology", std::string kind = "period") {
    return Block{kind, s, s + 50, title, "red", false, classId, ""};
}

TEST(ClassReminders, PlansThePeriodsStillToBeAnnounced) {
    testsupport::DefaultZone zone("America/New_York");
    const std::unique_ptr<icu::TimeZone> newYork(icu::TimeZone::createTimeZone("America/New_York"));
    // Only the first period may survive. The others each fail one condition: no class id, a start
    // at 1440, which is already the next midnight, a kind other than "period", and a day whose
    // date can't be read.
    const std::vector<Day> days{
        {"2025-03-10",
         {},
         {period(540, "bio"), period(600, ""), period(1440, "late"), period(560, "cs", "CS", "study")}},
        {"not a date", {}, {period(600, "bio")}},
    };
    const auto planned = ClassReminders::plan(days, 10, localInstant(2025, 3, 10, 8, 45), *newYork);
    ASSERT_EQ(planned.size(), 1u);
    EXPECT_EQ(planned[0].key, "2025-03-10-540-bio");
    EXPECT_EQ(planned[0].start, localInstant(2025, 3, 10, 9, 0));
    EXPECT_EQ(planned[0].fire, localInstant(2025, 3, 10, 8, 50));
    // The class starts at 09:00, still ahead, but its reminder was due at 08:50. A missed reminder
    // is dropped, not sent late.
    EXPECT_TRUE(ClassReminders::plan(days, 10, localInstant(2025, 3, 10, 8, 55), *newYork).empty());
    // A lead of 0 means no reminders, not reminders at the start.
    EXPECT_TRUE(ClassReminders::plan(days, 0, localInstant(2025, 3, 10, 8, 45), *newYork).empty());

    std::vector<Block> many;
    // Listed latest first, from c0 at 1439 down to c19 at 1439 - 190 = 1249. The plan must
    // therefore sort before it cuts to twelve, or c19 would be lost.
    for (int i = 0; i < 20; ++i) many.push_back(period(1439 - i * 10, "c" + std::to_string(i)));
    const auto twelve =
        ClassReminders::plan({{"2025-03-11", {}, many}}, 10, localInstant(2025, 3, 10, 8, 45), *newYork);
    ASSERT_EQ(twelve.size(), 12u);
    EXPECT_EQ(twelve.front().key, "2025-03-11-1249-c19");
}

TEST(ClassReminders, ReplacesItsOwnRequestsWhenTheLeadChanges) {
    testsupport::DefaultZone zone("America/New_York");
    morvane::MainLoop loop{morvane::MainLoop::Clock::virtualTime};
    testsupport::CallLog log{loop};
    testsupport::FakeNotifications centre{log};
    testsupport::FakeDefaults defaults{log};
    // One request under the object's own "class-" prefix and one under another feature's; only the
    // first may be removed.
    centre.requests = {{"class-old", {}, Notifications::IntervalTrigger{1}},
                       {"due-a1", {}, Notifications::IntervalTrigger{1}}};
    const testsupport::SteppedClock clock(localInstant(2025, 3, 10, 8, 0));
    ClassReminders reminders(centre, defaults, clock);
    PlannerSnapshot snapshot;
    snapshot.signedIn = true;
    snapshot.schedule = {{"2025-03-10", {}, {period(540, "bio")}}};
    testsupport::tell(reminders, snapshot);  // off: the old ones go
    loop.runUntilIdle();
    EXPECT_EQ(centre.identifiers(), std::vector<std::string>{"due-a1"});
    defaults.values["classReminderMinutes"] = std::int64_t{10};
    reminders.reschedule();
    defaults.values["classReminderMinutes"] = std::int64_t{15};
    reminders.reschedule();
    // The lead is the same as in the call before, so this one adds no cycle to the log.
    reminders.reschedule();
    loop.runUntilIdle();
    const std::string nine = testsupport::shortTime(localInstant(2025, 3, 10, 9, 0));
    // The first pair of calls comes from the telling with reminders off. The 10-minute cycle finds
    // nothing of its own to remove; the 15-minute one removes what that cycle added, which shows
    // that the cycles don't overlap.
    EXPECT_EQ(log.take(), (std::vector<std::string>{
                              "@0 notifications.pending", "@0 notifications.removePending class-old",
                              "@0 notifications.pending", "@0 notifications.removePending",
                              "@0 notifications.add class-2025-03-10-540-bio [CLASS] Biology / Starts at " + nine +
                                  " (in 10 min). @2025-03-10 08:50",
                              "@0 notifications.pending", "@0 notifications.removePending class-2025-03-10-540-bio",
                              "@0 notifications.add class-2025-03-10-540-bio [CLASS] Biology / Starts at " + nine +
                                  " (in 15 min). @2025-03-10 08:45"}));
}

// The process's zone is Auckland's, a day ahead; the snapshot is told with New York's. The
// periods are placed on New York's days, announced at New York's minutes and told in its time.
TEST(ClassReminders, PeriodsFollowTheZoneTheyAreHanded) {
    testsupport::DefaultZone process("Pacific/Auckland");
    const std::shared_ptr<const icu::TimeZone> newYork(icu::TimeZone::createTimeZone("America/New_York"));
    morvane::MainLoop loop{morvane::MainLoop::Clock::virtualTime};
    testsupport::CallLog log{loop};
    testsupport::FakeNotifications centre{log};
    testsupport::FakeDefaults defaults{log};
    defaults.values["classReminderMinutes"] = std::int64_t{10};
    // This instant is 01:00 on 11 March in Auckland, so a plan made in the process's zone would
    // look for the periods on the wrong day.
    const testsupport::SteppedClock clock(localInstant(*newYork, 2025, 3, 10, 8, 0));
    ClassReminders reminders(centre, defaults, clock);
    PlannerSnapshot snapshot;
    snapshot.signedIn = true;
    snapshot.schedule = {{"2025-03-10", {}, {period(540, "bio")}}};
    testsupport::tell(reminders, snapshot, newYork);
    loop.runUntilIdle();
    const std::string nine = testsupport::shortTime(localInstant(*newYork, 2025, 3, 10, 9, 0), *newYork);
    // The trigger is a calendar minute and must be New York's 08:50; the same instant in Auckland
    // would read 01:50 on the 11th.
    EXPECT_EQ(log.take(), (std::vector<std::string>{"@0 notifications.pending", "@0 notifications.removePending",
                                                    "@0 notifications.add class-2025-03-10-540-bio [CLASS] Biology / "
                                                    "Starts at " +
                                                        nine + " (in 10 min). @2025-03-10 08:50"}));
    // The planning function gets its zone as an argument and must agree with the object, with the
    // process's zone still Auckland's.
    const auto planned = ClassReminders::plan(snapshot.schedule, 10, clock.now(), *newYork);
    ASSERT_EQ(planned.size(), 1u);
    EXPECT_EQ(planned[0].start, localInstant(*newYork, 2025, 3, 10, 9, 0));
}

}  // namespace
}  // namespace talvor
