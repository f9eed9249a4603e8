/*
 * Checks due reminders at two levels: the planning function, through tables of items, settings and
 * times, and the object that keeps the notification centre in step with its last telling. The
 * planner picks one fire time for an item out of several candidates, and the text is made from
 * that choice. The object works in cycles on the loop: it lists the pending requests, removes its
 * own that no longer hold and adds the new ones. Tests start a cycle by telling a snapshot or by
 * reschedule(), run the loop, then compare the log or the identifiers left.
 */
#include "App/Features/Notifications/DueNotifications.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "Morvane/Runtime/MainLoop.h"
#include "tests/support/fixtures/DefaultZone.h"
#include "tests/support/fixtures/LocalInstant.h"
#include "tests/support/fixtures/SteppedClock.h"
#include "tests/support/fixtures/WidgetFeeds.h"
#include "tests/support/program/Telling.h"
#include "tests/support/services/CallLog.h"
#include "tests/support/services/FakeNotifications.h"
#include "tests/support/services/FakeShell.h"

namespace talvor {
namespace {

using morvane::MainLoop;
using testsupport::localInstant;
using Item = PlannerSnapshot::Item;
using Instant = DueNotifications::Instant;
using namespace std::chrono_literals;

// A middle dot in UTF-8 between two spaces; it parts the due text from the class name.
const std::string kDot = " \xC2\xB7 ";

// The plan of `items`, their due dates read in the process's zone.
std::vector<DueNotifications::Planned> planOf(const std::vector<Item>& items, std::int64_t lead, std::int64_t untimed,
                                              Instant now) {
    // The zone is taken from the process at this moment, so a caller needs its DefaultZone in
    // place before planning.
    const SnapshotFacts facts(items, {}, std::shared_ptr<const icu::TimeZone>(icu::TimeZone::createDefault()));
    return DueNotifications::plan(items, facts, lead, untimed, now);
}

struct Expected {
    std::string id;
    Instant fire;
    std::string body;
};

TEST(DueNotifications, PlansEachItemAtItsFirstCandidateStillToCome) {
    testsupport::DefaultZone zone("America/New_York");
    const auto newYork = testsupport::zone("America/New_York");
    const Instant monday10 = localInstant(2025, 3, 10, 10, 0);
    const Instant monday18 = localInstant(2025, 3, 10, 18, 0);
    const std::string at9 = " at " + testsupport::shortTime(localInstant(2025, 3, 11, 9, 0));
    // An item due at 23:59 counts as having no time. It is announced at the untimed minute, first
    // some days ahead if the lead is at least a day, then on the due day. A timed item is tried at
    // the lead, then an hour ahead, then at the due time.
    struct Case {
        const char* name;
        std::vector<Item> items;
        // Both are in minutes: the lead counts back from the due date, and untimed is a minute of
        // the day, so 1020 is 17:00.
        std::int64_t lead, untimed;
        Instant now;
        // Empty when the item must not be planned at all.
        std::vector<Expected> planned;
    };
    // In the first row the lead gives 10 March 09:00, already past at 10:00, so the hour ahead
    // wins. Minute 150 is 02:30, which New York skips on 9 March 2025, so 03:00 is used. With the
    // smallest or largest integer as lead, arithmetic on it must not overflow into a false
    // candidate: the timed item still falls back to its hour ahead. An untimed minute outside the
    // day leaves the untimed item without a plan.
    const Case cases[] = {
        {"timed, due tomorrow morning: an hour ahead",
         {{"a", "A", "2025-03-11T09:00", ""}},
         1440,
         1020,
         monday10,
         {{"a", localInstant(2025, 3, 11, 8, 0), "Due today" + at9}}},
        {"timed, due in two days: a day ahead",
         {{"b", "B", "2025-03-12T09:00", ""}},
         1440,
         1020,
         monday10,
         {{"b", localInstant(2025, 3, 11, 9, 0), "Due tomorrow" + at9}}},
        {"due in 30 minutes: at the due time",
         {{"c", "C", "2025-03-10T10:30", ""}},
         1440,
         1020,
         monday10,
         {{"c", localInstant(2025, 3, 10, 10, 30),
           "Due today at " + testsupport::shortTime(localInstant(2025, 3, 10, 10, 30))}}},
        {"due now: not planned", {{"d", "D", "2025-03-10T10:00", ""}}, 1440, 1020, monday10, {}},
        {"untimed, due tomorrow: today at 17:00",
         {{"e", "E", "2025-03-11T23:59", ""}},
         1440,
         1020,
         monday10,
         {{"e", localInstant(2025, 3, 10, 17, 0), "Due tomorrow"}}},
        {"the same at 18:00: the due day at 17:00",
         {{"e", "E", "2025-03-11T23:59", ""}},
         1440,
         1020,
         monday18,
         {{"e", localInstant(2025, 3, 11, 17, 0), "Due today"}}},
        {"untimed, due today, at 18:00: not planned", {{"f", "F", "2025-03-10T23:59", ""}}, 1440, 1020, monday18, {}},
        {"lead under a day: the due day only",
         {{"e", "E", "2025-03-11T23:59", ""}},
         600,
         1020,
         monday10,
         {{"e", localInstant(2025, 3, 11, 17, 0), "Due today"}}},
        {"lead of two days: the weekday",
         {{"g", "G", "2025-03-13T23:59", ""}},
         2880,
         1020,
         monday10,
         {{"g", localInstant(2025, 3, 11, 17, 0),
           "Due " + testsupport::weekdayMonthDay(localInstant(2025, 3, 13, 23, 59))}}},
        {"an untimed minute in the spring gap: the first valid time",
         {{"h", "H", "2025-03-09T23:59", ""}},
         600,
         150,
         localInstant(2025, 3, 8, 12, 0),
         {{"h", localInstant(2025, 3, 9, 3, 0), "Due today"}}},
        {"an unreadable date", {{"i", "I", "next week", ""}}, 1440, 1020, monday10, {}},
        {"a lead no calendar reaches",
         {{"a", "A", "2025-03-11T09:00", ""}, {"e", "E", "2025-03-11T23:59", ""}},
         std::numeric_limits<std::int64_t>::min(),
         1020,
         monday10,
         {{"a", localInstant(2025, 3, 11, 8, 0), "Due today" + at9},
          {"e", localInstant(2025, 3, 11, 17, 0), "Due today"}}},
        {"the other end",
         {{"a", "A", "2025-03-11T09:00", ""}, {"e", "E", "2025-03-11T23:59", ""}},
         std::numeric_limits<std::int64_t>::max(),
         std::numeric_limits<std::int64_t>::max(),
         monday10,
         {{"a", localInstant(2025, 3, 11, 8, 0), "Due today" + at9}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto planned = planOf(c.items, c.lead, c.untimed, c.now);
        // Stops the case here on a mismatch, since the loop below indexes both lists.
        ASSERT_EQ(planned.size(), c.planned.size());
        for (std::size_t i = 0; i < planned.size(); ++i) {
            EXPECT_EQ(planned[i].id, c.planned[i].id);
            EXPECT_EQ(planned[i].fire, c.planned[i].fire);
            // The wording depends on the distance between fire day and due day, so it is checked
            // from the planned value and not from the item. No class name is given, hence no
            // separator.
            EXPECT_EQ(DueNotifications::body(planned[i], std::nullopt, *newYork), c.planned[i].body);
        }
    }
}

// The cut must come after the sort, and the sort must keep the listed order for equal times.
TEST(DueNotifications, KeepsTheTwentySixSoonestWithTiesInTheirOrder) {
    testsupport::DefaultZone zone("America/New_York");
    std::vector<Item> items;
    // Thirty items, pairs sharing a due time, listed latest first.
    for (int i = 0; i < 30; ++i) {
        // Items 28 and 29 give 0 and fall on the 11th, 26 and 27 on the 12th, and so on to 0 and 1
        // on the 25th. Twenty-six places hold thirteen pairs, so the last pair kept is x4 and x5,
        // and x0 to x3 are dropped.
        const int day = 11 + (29 - i) / 2;
        items.push_back({"x" + std::to_string(i), "T", "2025-03-" + std::to_string(day) + "T12:00", ""});
    }
    const auto planned = planOf(items, 1440, 1020, localInstant(2025, 3, 10, 10, 0));
    ASSERT_EQ(planned.size(), 26u);
    EXPECT_EQ(planned[0].id, "x28");
    EXPECT_EQ(planned[1].id, "x29");
    EXPECT_EQ(planned[25].id, "x5");
    EXPECT_EQ(
        DueNotifications::body(planned[0], std::string(""), *testsupport::zone("America/New_York")).ends_with(kDot),
        true);
}

// Signed in by default, because a signed-out snapshot has its requests cleared instead of planned.
PlannerSnapshot snapshotWith(std::vector<Item> items, std::vector<PlannerSnapshot::Class> classes = {}) {
    PlannerSnapshot snapshot;
    snapshot.signedIn = true;
    snapshot.items = std::move(items);
    snapshot.classes = std::move(classes);
    return snapshot;
}

// The zone comes first because the clock's start, 10:00 local time, is worked out from the
// process's zone while the members are being built. The object under test comes last, as it refers
// to the centre, the defaults and the clock.
struct Fixture {
    testsupport::DefaultZone zone{"America/New_York"};
    MainLoop loop{MainLoop::Clock::virtualTime};
    testsupport::CallLog log{loop};
    testsupport::FakeNotifications centre{log};
    testsupport::FakeDefaults defaults{log};
    testsupport::LoopClock clock{loop, localInstant(2025, 3, 10, 10, 0)};
    DueNotifications due{centre, defaults, clock};
};

TEST(DueNotifications, CyclesRunOneAfterTheOtherAndTheLastPlanStays) {
    Fixture f;
    // Each add now takes time, so a second cycle that didn't wait for the first would show up
    // between its adds.
    f.centre.addTime = 100ms;
    // Two classes share one id and the first one's name is used. The name goes into the text as it
    // stands, with its markup and ampersand.
    const std::vector<PlannerSnapshot::Class> classes{{"bio", "<b>Bio</b> & Co", "red"}, {"bio", "Later", "blue"}};
    testsupport::tell(
        f.due,
        snapshotWith({{"a1", "Essay", "2025-03-11T09:00", "bio"}, {"a2", "Lab", "2025-03-11T23:59", "x"}}, classes));
    // Told before the loop has run at all, so both tellings are waiting when the first cycle
    // starts.
    testsupport::tell(f.due, snapshotWith({{"a1", "Essay v2", "2025-03-11T09:00", "bio"}}, classes));
    f.loop.advance(1s);
    const std::string at9 = " at " + testsupport::shortTime(localInstant(2025, 3, 11, 9, 0));
    // The adds go by fire time, not by list order: a2 at 17:00 today comes before a1 tomorrow at
    // 08:00. Two adds of 100 ms end the first cycle at 200, and the second then removes both
    // requests and adds the changed a1. The class "x" of a2 is not listed, so its text has no
    // class part.
    EXPECT_EQ(f.log.take(),
              (std::vector<std::string>{
                  "@0 notifications.pending",
                  "@0 notifications.removePending",
                  "@0 notifications.add due-a2 [DUE] Lab / Due tomorrow {assignmentId=a2} @2025-03-10 17:00",
                  "@100 notifications.add due-a1 [DUE] Essay / Due today" + at9 + kDot +
                      "<b>Bio</b> & Co {assignmentId=a1} @2025-03-11 08:00",
                  "@200 notifications.pending",
                  "@200 notifications.removePending due-a2 due-a1",
                  "@200 notifications.add due-a1 [DUE] Essay v2 / Due today" + at9 + kDot +
                      "<b>Bio</b> & Co {assignmentId=a1} @2025-03-11 08:00",
              }));
    EXPECT_EQ(f.centre.identifiers(), std::vector<std::string>{"due-a1"});

    // A class's new name alone leaves the key as it was: nothing happens.
    testsupport::tell(f.due,
                      snapshotWith({{"a1", "Essay v2", "2025-03-11T09:00", "bio"}}, {{"bio", "Biology", "red"}}));
    f.loop.advance(1s);
    EXPECT_TRUE(f.log.take().empty());
}

// The due dates are the ones handed with the snapshot, read in the program's zone, not the
// process's: one instant is 23:59 in New York (no time: the untimed minute, the day before) and
// 09:29 in Kolkata (a time: an hour before).
TEST(DueNotifications, DueDatesAreReadInTheZoneTheyAreHanded) {
    for (const std::string zone : {"America/New_York", "Asia/Kolkata"}) {
        SCOPED_TRACE(zone);
        Fixture f;  // the process's zone is New York's
        // In New York this is 23:59 on 10 March. With the clock at 10:00 that day, 17:00 on the
        // 9th is past and 17:00 on the 10th is used. In Kolkata it is 09:29 on the 11th, and a day
        // ahead is past there too, which leaves the hour ahead.
        testsupport::tell(f.due, snapshotWith({{"a1", "Essay", "2025-03-11T03:59:00Z", ""}}),
                          testsupport::zone(zone.c_str()));
        f.loop.runUntilIdle();
        const std::vector<std::string> log = f.log.take();
        const auto added = std::find_if(log.begin(), log.end(),
                                        [](const std::string& line) { return line.find(".add due-a1") != line.npos; });
        // Must stop the test on failure, since the lines below dereference the iterator.
        ASSERT_NE(added, log.end());
        // Only a due date with a time puts " at " into the text, so this shows how the zone made
        // the date read.
        EXPECT_EQ(added->find(" at ") != std::string::npos, zone == "Asia/Kolkata") << *added;
        EXPECT_EQ(added->ends_with("@2025-03-10 17:00"), zone == "America/New_York") << *added;
    }
}

// The process's zone is Auckland's, a day ahead; the facts are read in New York's. The fire
// times, their minutes and the texts' days and times all follow New York, as they would were
// it the process's zone too.
TEST(DueNotifications, FireTimesAndTextsFollowTheZoneTheyAreHanded) {
    testsupport::DefaultZone process("Pacific/Auckland");
    const auto newYork = testsupport::zone("America/New_York");
    MainLoop loop{MainLoop::Clock::virtualTime};
    testsupport::CallLog log{loop};
    testsupport::FakeNotifications centre{log};
    testsupport::FakeDefaults defaults{log};
    // At this instant it is already 03:00 on 11 March in Auckland. Days counted in the process's
    // zone would turn "Due tomorrow" into "Due today".
    testsupport::LoopClock clock{loop, localInstant(*newYork, 2025, 3, 10, 10, 0)};
    DueNotifications due{centre, defaults, clock};
    testsupport::tell(
        due, snapshotWith({{"a1", "Essay", "2025-03-11T09:00", ""}, {"a2", "Lab", "2025-03-11T23:59", ""}}), newYork);
    loop.runUntilIdle();
    const std::string at9 = " at " + testsupport::shortTime(localInstant(*newYork, 2025, 3, 11, 9, 0), *newYork);
    EXPECT_EQ(log.take(),
              (std::vector<std::string>{
                  "@0 notifications.pending",
                  "@0 notifications.removePending",
                  "@0 notifications.add due-a2 [DUE] Lab / Due tomorrow {assignmentId=a2} @2025-03-10 17:00",
                  "@0 notifications.add due-a1 [DUE] Essay / Due today" + at9 + " {assignmentId=a1} @2025-03-11 08:00",
              }));
    // The plan takes no zone of its own; it gets New York's through the facts, so the facts alone
    // must be enough.
    const SnapshotFacts facts({{"a2", "Lab", "2025-03-11T23:59", ""}}, {}, newYork);
    const auto planned = DueNotifications::plan({{"a2", "Lab", "2025-03-11T23:59", ""}}, facts, 1440, 1020,
                                                localInstant(*newYork, 2025, 3, 10, 10, 0));
    ASSERT_EQ(planned.size(), 1u);
    EXPECT_EQ(planned[0].fire, localInstant(*newYork, 2025, 3, 10, 17, 0));
}

// The untimed candidates kept from one plan to the next plan as a fresh plan does, whatever
// changed between them: the lead, the untimed minute, the zone, the items or the time.
TEST(DueNotifications, CandidatesKeptFromPlanToPlanPlanAsAFreshPlan) {
    const auto newYork = testsupport::zone("America/New_York");
    const auto tokyo = testsupport::zone("Asia/Tokyo");
    // A mix on purpose: two items at 23:59, one with a real time, which has no untimed candidates,
    // and one with a bare date.
    const std::vector<Item> items = {{"a1", "Essay", "2025-03-11T23:59", ""},
                                     {"a2", "Lab", "2025-03-12T23:59", "c"},
                                     {"a3", "Quiz", "2025-03-12T10:00", ""},
                                     {"a4", "Talk", "2025-03-30", ""}};
    // The first item keeps its id but gets a new due date, and the third is gone, so a4 moves up a
    // place. Candidates remembered by id or by position alone would be stale here.
    const std::vector<Item> moved = {{"a1", "Essay", "2025-03-13T23:59", ""}, items[1], items[3]};
    // Items and zone are held by reference, so the lists and zones above must outlive the steps.
    struct Step {
        const std::vector<Item>& items;
        const std::shared_ptr<const icu::TimeZone>& zone;
        std::int64_t lead, untimed;
        int hoursLater;
    };
    // The first steps change one thing at a time: the hour, the lead, the untimed minute, the
    // zone. The sixth changes the items and the time, and the last changes zone, lead and minute
    // together.
    const Step steps[] = {{items, newYork, 1440, 1020, 0}, {items, newYork, 1440, 1020, 5},
                          {items, newYork, 2880, 1020, 5}, {items, newYork, 2880, 480, 5},
                          {items, tokyo, 2880, 480, 5},    {moved, tokyo, 2880, 480, 30},
                          {moved, newYork, 1440, 1020, 30}};
    // Lives outside the loop so that each step meets what the one before left behind.
    DueNotifications::UntimedCandidates kept;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.zone.get() == tokyo.get() ? "Tokyo" : "New York");
        // Puts both settings into one number for the trace: 1440 and 1020 read 14401020.
        SCOPED_TRACE(step.lead * 10000 + step.untimed);
        const SnapshotFacts facts(step.items, {}, step.zone);
        const Instant now = localInstant(*newYork, 2025, 3, 10, 8, 0) + std::chrono::hours(step.hoursLater);
        const auto planned = DueNotifications::plan(step.items, facts, step.lead, step.untimed, now, &kept);
        // The same call without the kept candidates is the measure, so this test needs no fire
        // times of its own.
        EXPECT_EQ(planned, DueNotifications::plan(step.items, facts, step.lead, step.untimed, now));
        // Two empty plans would be equal as well and prove nothing.
        EXPECT_FALSE(planned.empty());
    }
}

// A setting changed later plans from the last telling, whose snapshot is gone by then; one
// with notifications off plans nothing, though its items are still held.
TEST(DueNotifications, ASettingChangedPlansTheLastTellingAgain) {
    Fixture f;
    testsupport::tell(f.due, snapshotWith({{"a1", "Essay", "2025-03-12T09:00", ""}}));
    f.loop.runUntilIdle();
    f.log.take();
    // An hour before 09:00 gives 08:00 on the 12th itself, so the text changes to "Due today"
    // along with the time.
    f.defaults.values["dueLeadMinutes"] = std::int64_t{60};
    f.due.reschedule();
    f.loop.runUntilIdle();
    const std::string at9 = " at " + testsupport::shortTime(localInstant(2025, 3, 12, 9, 0));
    EXPECT_EQ(f.log.take(),
              (std::vector<std::string>{"@0 notifications.pending", "@0 notifications.removePending due-a1",
                                        "@0 notifications.add due-a1 [DUE] Essay / Due today" + at9 +
                                            " {assignmentId=a1} @2025-03-12 08:00"}));

    PlannerSnapshot off = snapshotWith({{"a1", "Essay", "2025-03-12T09:00", ""}});
    off.notificationsOn = false;
    testsupport::tell(f.due, off);
    // The object still has the items, so this call would bring the reminder back if the switch in
    // the snapshot were not kept with them.
    f.due.reschedule();
    f.loop.runUntilIdle();
    EXPECT_TRUE(f.centre.identifiers().empty());
}

TEST(DueNotifications, RemindLaterCopiesGoWithTheirAssignment) {
    Fixture f;
    // Four kinds of request: a copy named after a listed item, a copy whose name matches no item,
    // an outdated due reminder, and one of another feature that must survive to the end.
    f.centre.requests = {{"later-a1", {}, Notifications::IntervalTrigger{3600}},
                         {"later-8C2D0B7E-0000-4000-8000-000000000000", {}, Notifications::IntervalTrigger{3600}},
                         {"due-old", {}, Notifications::CalendarTrigger{2025, 3, 11, 8, 0}},
                         {"class-x", {}, Notifications::CalendarTrigger{2025, 3, 11, 8, 0}}};
    // Listed but past due: not planned, yet its copy stays.
    testsupport::tell(f.due, snapshotWith({{"a1", "Essay", "2025-03-09T09:00", ""}}));
    f.loop.runUntilIdle();
    // The copy goes by whether its item is listed, not by whether it is planned. The one with the
    // unmatched name is removed together with the old due reminder.
    EXPECT_EQ(f.centre.identifiers(), (std::vector<std::string>{"later-a1", "class-x"}));

    // Signed out: the key is "#", and every "due-" and "later-" goes.
    PlannerSnapshot signedOut = snapshotWith({{"a1", "Essay", "2025-03-09T09:00", ""}});
    signedOut.signedIn = false;
    testsupport::tell(f.due, signedOut);
    f.loop.runUntilIdle();
    EXPECT_EQ(f.centre.identifiers(), std::vector<std::string>{"class-x"});
    f.log.take();
    testsupport::tell(f.due, std::nullopt);
    f.defaults.values["dueNotifications"] = false;
    f.due.reschedule();
    f.loop.runUntilIdle();
    // After signing out, neither an absent snapshot nor the setting switched off changes anything,
    // so not even the pending requests are asked for.
    EXPECT_TRUE(f.log.take().empty());
}

}  // namespace
}  // namespace talvor
