/*
 * Exercises the read-only queries over planner records: folding a recurring series to one member,
 * ordering and marking by due date, looking records up by id, and joining plan sessions to
 * assignments. Records are loose JSON values, so many inputs are deliberately misshapen, and the
 * expected results follow JavaScript rules for missing members, truthiness and equality. Results
 * that are lists of records are reduced to their ids for comparison. Date queries take either a
 * zone-bound date helper or a context that also supplies the current time.
 */
#include "Morvane/Logic/PlannerQueries.h"

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/fixtures/JSONPrinting.h"
#include "tests/support/fixtures/TestContext.h"

namespace morvane {
namespace {

using Ids = std::vector<std::string>;
using Array = JSONValue::Array;

// A record without an id, or an element that is no object at all, comes out as "undefined", which
// is why that word appears in expected lists.
Ids idsOf(const Array& records) {
    Ids out;
    for (const JSONValue& record : records) out.push_back(JS::toString(record["id"]));
    return out;
}

JSONValue record(std::initializer_list<std::pair<std::string_view, JSONValue>> members) {
    return JSONObject(members);
}

TEST(PlannerLogicVisible, FoldsEachSeriesToItsFirstOpenMemberByDueTime) {
    const JSDate dates = testsupport::datesIn("UTC");
    // R, C1 and C2 form one series: the root carries the recurrence, the others point to it by
    // parentId, and their own "none" does not take them out. R is done, so the open members
    // compete, and C1 wins with 8 March against 15 March although it comes later in the input. A
    // belongs to no series and stays even though it is completed.
    const Array assignments = {
        record({{"id", "A"}, {"completed", true}, {"dueDate", "2026-03-02"}}),
        record({{"id", "R"}, {"recurrence", "weekly"}, {"dueDate", "2026-03-01"}, {"completed", true}}),
        record({{"id", "C2"}, {"parentId", "R"}, {"recurrence", "none"}, {"dueDate", "2026-03-15"}}),
        record({{"id", "C1"}, {"parentId", "R"}, {"recurrence", "none"}, {"dueDate", "2026-03-08"}}),
    };
    EXPECT_EQ(idsOf(PlannerLogic::visible(assignments, dates)), (Ids{"A", "C1"}));
}

TEST(PlannerLogicVisible, PicksTheLatestMemberWhenAllAreDoneAndKeepsEveryOneOff) {
    const JSDate dates = testsupport::datesIn("UTC");
    // Completion goes by truthiness, so 1 and "yes" both count as done in the first case. With no
    // open member left the choice turns round: the latest due date wins, here C3 on 3 March, not
    // the earliest.
    const struct {
        const char* name;
        Array input;
        // For the property order case the series keys are k2, k1 and 7. The index-like 7 comes
        // first, then k2 before k1 as they appeared; w is done, so x stands for k2, which gives z,
        // x, y. Where P and Q are both open and undated, the earlier one in the input wins.
        Ids expected;
    } cases[] = {
        {"all done: latest due",
         {record({{"id", "R"}, {"recurrence", "daily"}, {"dueDate", "2026-03-01"}, {"completed", 1}}),
          record({{"id", "C3"}, {"parentId", "R"}, {"dueDate", "2026-03-03"}, {"completed", "yes"}}),
          record({{"id", "C2"}, {"parentId", "R"}, {"dueDate", "2026-03-02"}, {"completed", true}})},
         {"C3"}},
        {"root alone", {record({{"id", "R"}, {"recurrence", "monthly"}})}, {"R"}},
        {"recurrence none is a one-off; recurrence 1 a root",
         {record({{"id", "N"}, {"recurrence", "none"}}), record({{"id", "One"}, {"recurrence", 1}})},
         {"N", "One"}},
        {"non-series records first, in input order, also after a series; non-objects too",
         {record({{"id", "R"}, {"recurrence", "weekly"}}), "text", record({{"id", "B"}}), nullptr},
         {"undefined", "B", "undefined", "R"}},
        {"series in property order: index-like keys first, then first appearance",
         {record({{"id", "x"}, {"parentId", "k2"}}), record({{"id", "y"}, {"parentId", "k1"}}),
          record({{"id", "z"}, {"parentId", 7}}), record({{"id", "w"}, {"parentId", "k2"}, {"completed", true}})},
         {"z", "x", "y"}},
        {"members without due dates keep their order",
         {record({{"id", "R"}, {"recurrence", "weekly"}, {"completed", true}}),
          record({{"id", "P"}, {"parentId", "R"}}), record({{"id", "Q"}, {"parentId", "R"}})},
         {"P"}},
        {"a series keyed by a missing id", {record({{"recurrence", "daily"}, {"title", "t"}})}, {"undefined"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(idsOf(PlannerLogic::visible(c.input, dates)), c.expected);
    }
}

TEST(PlannerLogicDueOrder, ComparesDueTimesAndGivesNaNWithoutOne) {
    const JSDate dates = testsupport::datesIn("Europe/Berlin");
    const JSONValue first = record({{"dueDate", "2026-03-01"}});
    const JSONValue second = record({{"dueDate", "2026-03-02"}});
    // The order value is the first due time minus the second in milliseconds, so its sign sorts
    // and its size is the gap. Both days lie in winter time in Berlin, hence exactly 24 hours,
    // 86400000.
    EXPECT_EQ(PlannerLogic::dueTimeOrder(first, second, dates), -86400000);
    EXPECT_EQ(PlannerLogic::dueTimeOrder(second, first, dates), 86400000);
    EXPECT_TRUE(std::isnan(PlannerLogic::dueTimeOrder(first, record({{"title", "x"}}), dates)));
    // The left side is a bare text, not a record, so it has no due date even though it reads like
    // one.
    EXPECT_TRUE(std::isnan(PlannerLogic::dueTimeOrder(JSONValue("2026-01-01"), first, dates)));

    // NaN never moves a record ahead of another.
    const JSONValue undated = record({{"id", "none"}});
    // The record named first has no id and prints as "undefined". Both input orders are tried,
    // because a comparison with NaN must leave the pair as it was whichever side the undated
    // record is on.
    EXPECT_EQ(idsOf(PlannerLogic::sortedByDueTime({undated, first}, dates)), (Ids{"none", "undefined"}));
    EXPECT_EQ(idsOf(PlannerLogic::sortedByDueTime({second, undated}, dates)), (Ids{"undefined", "none"}));
    // Records a and b are due at the same time and must keep their input order, while c has to
    // move from the front to the end.
    const Array dated = PlannerLogic::sortedByDueTime(
        {record({{"id", "c"}, {"dueDate", "2026-03-03T10:00"}}), record({{"id", "a"}, {"dueDate", "2026-03-01"}}),
         record({{"id", "b"}, {"dueDate", "2026-03-01"}})},
        dates);
    EXPECT_EQ(idsOf(dated), (Ids{"a", "b", "c"}));
}

// Local midnights, each the first instant of its day (from the time-zone database).
struct Midnights {
    const char* zone;
    const char* day;  // the day the due dates fall on
    double start;     // local midnight of that day
    double next;      // local midnight of the day after
};
// The spans show the length of the day: 1773028800000 - 1772946000000 is 82800000, or 23 hours,
// and 1793595600000 - 1793505600000 is 90000000, or 25 hours. Finding the next midnight by adding
// 86400000 would miss it by an hour on such days.
constexpr Midnights kDays[] = {
    {"UTC", "2026-02-01", 1769904000000, 1769990400000},
    {"America/New_York", "2026-03-07", 1772859600000, 1772946000000},
    {"America/New_York", "2026-03-08", 1772946000000, 1773028800000},  // 23 hours
    {"America/New_York", "2026-11-01", 1793505600000, 1793595600000},  // 25 hours
    {"Europe/Berlin", "2026-03-29", 1774738800000, 1774821600000},     // 23 hours
    {"Europe/Berlin", "2026-10-25", 1792879200000, 1792969200000},     // 25 hours
};

// The overdue, due-today and due-tomorrow marks flip at local midnight, on days of
// daylight-saving changes too, whatever the time of day of the due date.
TEST(PlannerLogicDueMarks, FlipExactlyAtLocalMidnight) {
    for (const Midnights& d : kDays) {
        for (const char* time : {"T00:00", "T01:30", "T12:00", "T23:59"}) {
            SCOPED_TRACE(std::string(d.zone) + " " + d.day + time);
            // The context is built for its zone; its starting time does not matter, since setNow
            // replaces it before any mark is read.
            testsupport::TestContext context(d.start - 1, d.zone);
            const JSONValue due = record({{"dueDate", std::string(d.day) + time}});
            const JSONValue done = record({{"dueDate", std::string(d.day) + time}, {"completed", true}});
            // Both edges are checked one millisecond apart: start - 1 still says tomorrow and
            // start says today, next - 1 still says today and next says overdue. A task due at
            // 00:00 is thus not overdue during the rest of its day, and one due at 23:59 is not
            // overdue in the last minute.
            const struct {
                double now;
                bool overdue, today, tomorrow;
            } moments[] = {
                {d.start - 86400000 / 2, false, false, true},
                {d.start - 1, false, false, true},
                {d.start, false, true, false},
                {d.next - 1, false, true, false},
                {d.next, true, false, false},
                {d.next + 86400000 * 3, true, false, false},
            };
            for (const auto& m : moments) {
                SCOPED_TRACE(JSDate::isoString(m.now));
                context.setNow(m.now);
                EXPECT_EQ(PlannerLogic::isOverdue(due, context), m.overdue);
                EXPECT_EQ(PlannerLogic::isDueToday(due, context), m.today);
                EXPECT_EQ(PlannerLogic::isDueTomorrow(due, context), m.tomorrow);
                // Completion clears the overdue mark alone; the today and tomorrow marks stay as
                // they are for an open record.
                EXPECT_FALSE(PlannerLogic::isOverdue(done, context));
                EXPECT_EQ(PlannerLogic::isDueToday(done, context), m.today);
                EXPECT_EQ(PlannerLogic::isDueTomorrow(done, context), m.tomorrow);
            }
        }
    }
}

TEST(PlannerLogicDueMarks, RecordsWithoutAValidDueDateOrClockCarryNoMark) {
    testsupport::TestContext context(1772668800000);
    // In turn: no due date, a text that is no date, an object as date, a bare text in place of a
    // record, and null. None yields a due time to compare, so all three marks have to be false
    // without an error.
    const JSONValue odd[] = {record({}), record({{"dueDate", "soon"}}), record({{"dueDate", JSONObject()}}),
                             JSONValue("2026-03-04"), JSONValue(nullptr)};
    for (const JSONValue& r : odd) {
        SCOPED_TRACE(r.description());
        EXPECT_FALSE(PlannerLogic::isOverdue(r, context));
        EXPECT_FALSE(PlannerLogic::isDueToday(r, context));
        EXPECT_FALSE(PlannerLogic::isDueTomorrow(r, context));
    }
    // A truthy text counts as completed; a dueDate of null is 1970 and long overdue.
    EXPECT_FALSE(PlannerLogic::isOverdue(record({{"dueDate", "2026-03-01"}, {"completed", "yes"}}), context));
    EXPECT_TRUE(PlannerLogic::isOverdue(record({{"dueDate", nullptr}}), context));
    // With no valid current time a past date cannot be called overdue either.
    context.setNow(std::nan(""));
    EXPECT_FALSE(PlannerLogic::isOverdue(record({{"dueDate", "2026-03-01"}}), context));
    EXPECT_FALSE(PlannerLogic::isDueToday(record({{"dueDate", "2026-03-01"}}), context));
}

TEST(PlannerLogicExistence, MatchesIdsByStrictEquality) {
    PlannerData data;
    // The list mixes ids of several types with an element that is no object, so that each row
    // below has a near match to accept or refuse.
    data.set("classes", Array{record({{"id", 3}}), record({{"id", "c"}}), record({{"id", nullptr}}), "loose",
                              record({{"id", JSONValue::Array{1}}}), record({{"id", std::nan("")}})});
    // An empty optional plays the part of JavaScript's undefined, which equals a missing id, while
    // a null id needs a record whose id is null. The number 3 does not match the text "3", NaN
    // does not equal itself, and an array with the same contents is still a different array.
    const struct {
        std::optional<JSONValue> id;
        bool exists;
    } cases[] = {
        {std::nullopt, true},  // "loose" has no id
        {3, true},
        {3.0, true},
        {"3", false},
        {"c", true},
        {nullptr, true},
        {JSONValue::Array{1}, false},
        {std::nan(""), false},
        {false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id ? c.id->description() : "absent");
        EXPECT_EQ(PlannerLogic::classExists(c.id, data), c.exists);
        // No assignments have been set at this point, so even the absent id, which did match among
        // the classes, finds nothing.
        EXPECT_FALSE(PlannerLogic::assignmentExists(c.id, data));
    }
    // Once each element has an id, the absent id has nothing left to match.
    data.set("classes", Array{record({{"id", "c"}})});
    EXPECT_FALSE(PlannerLogic::classExists(std::nullopt, data));
    // An object where the list should be is not searched, even though its own id equals the one
    // asked for.
    data.set("assignments", JSONObject{{"id", "c"}});
    EXPECT_FALSE(PlannerLogic::assignmentExists(JSONValue("c"), data));
}

TEST(PlannerLogicExistence, IndexOfIdMatchesTextIdsOnly) {
    // The number 3 at index 0 and the bare text at index 1 are passed over. Of the two records
    // with the text id "3", the earlier one, at index 2, is returned.
    const Array records = {record({{"id", 3}}), "3", record({{"id", "3"}}), record({{"id", "3"}})};
    EXPECT_EQ(PlannerLogic::indexOfId("3", records), 2u);
    EXPECT_EQ(PlannerLogic::indexOfId("4", records), std::nullopt);
    EXPECT_EQ(PlannerLogic::indexOfId("3", {}), std::nullopt);
}

// The plan is a plain JSON value and not an object, so that callers can also pass null or a plan
// of the wrong shape.
PlannerData withPlan(Array assignments, JSONValue plan) {
    PlannerData data;
    data.set("assignments", std::move(assignments));
    data.set("plan", std::move(plan));
    return data;
}

TEST(PlannerLogicPlan, LiveSessionsBelongToExistingAssignments) {
    const Array sessions = {
        record({{"id", "s1"}, {"assignmentId", "a"}}),
        record({{"id", "s2"}, {"assignmentId", "gone"}}),
        record({{"id", "s3"}, {"assignmentId", 5}}),
        record({{"id", "s4"}}),
        record({{"id", "s5"}, {"assignmentId", "5"}}),
        record({{"id", "s6"}, {"assignmentId", std::nan("")}}),
        record({{"id", "s7"}, {"assignmentId", JSONObject()}}),
        "loose",
        record({{"id", "s8"}, {"assignmentId", "a"}}),
    };
    const JSONValue plan = JSONObject{{"sessions", sessions}};
    // Here s1 and s8 match "a" and s3 matches the number 5. The others drop out: s2 names no
    // existing assignment, s5 has the text "5", s6 has NaN, s7 has an equal but separate object,
    // and s4 and the loose text have no assignmentId while all assignments have an id.
    const PlannerData data = withPlan(
        {record({{"id", "a"}}), record({{"id", 5}}), record({{"id", std::nan("")}}), record({{"id", JSONObject()}})},
        plan);
    EXPECT_EQ(idsOf(PlannerLogic::livePlanSessions(data)), (Ids{"s1", "s3", "s8"}));

    // An assignment without "id" keeps the sessions without "assignmentId".
    const PlannerData anonymous = withPlan({record({{"id", "a"}}), record({{"title", "no id"}})}, plan);
    // The number 5 is no longer an assignment, so s3 goes. The loose text has no assignmentId
    // either, so it is kept alongside s4 and prints as "undefined".
    EXPECT_EQ(idsOf(PlannerLogic::livePlanSessions(anonymous)), (Ids{"s1", "s4", "undefined", "s8"}));

    EXPECT_TRUE(PlannerLogic::livePlanSessions(withPlan({record({{"id", "a"}})}, nullptr)).empty());
    EXPECT_TRUE(
        PlannerLogic::livePlanSessions(withPlan({record({{"id", "a"}})}, JSONObject{{"sessions", "x"}})).empty());
    // withPlan accepts nothing but an array of assignments, so the wrong shape has to be put in
    // afterwards.
    PlannerData noAssignments = withPlan({}, plan);
    noAssignments.set("assignments", "x");
    EXPECT_TRUE(PlannerLogic::livePlanSessions(noAssignments).empty());
}

TEST(PlannerLogicPlan, TimerTimeAddsTheMinutesOfTimedSessions) {
    const auto session = [](const char* owner, JSONValue done, JSONValue logged) {
        return record({{"assignmentId", owner}, {"done", std::move(done)}, {"loggedMins", std::move(logged)}});
    };
    const Array assignments = {record({{"id", "a"}}), record({{"id", "b"}})};
    // The expected pair holds the minutes and whether the timer covers all the sessions. 25 + 30
    // is 55 with the flag off, as the third session is open; 25 + 30.5 is 55.5 with it on, as the
    // open session belongs to b. In the third case 0 and the text "20" add nothing, leaving 10,
    // and the flag is off although all three are done. With no session of its own an assignment
    // gets false, not a vacuous true.
    const struct {
        const char* name;
        Array sessions;
        PlannerLogic::TimerTime expected;
    } cases[] = {
        {"one not done", {session("a", true, 25), session("a", true, 30), session("a", false, 0)}, {55, false}},
        {"all done", {session("a", true, 25), session("a", 1, 30.5), session("b", false, 10)}, {55.5, true}},
        {"done without minutes",
         {session("a", true, 0), session("a", true, "20"), session("a", true, 10)},
         {10, false}},
        {"none", {session("b", true, 10)}, {0, false}},
        {"sessions of deleted assignments", {session("gone", true, 10)}, {0, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PlannerLogic::timerTime("a", withPlan(assignments, JSONObject{{"sessions", c.sessions}})),
                  c.expected);
    }
}

TEST(PlannerLogicPlan, StudySessionsOfAnAssignmentInDueTimeOrder) {
    const JSDate dates = testsupport::datesIn("UTC");
    // The sessions stand in the input as s2 then s1, so the expected order proves the sort by due
    // date. Record n holds an array around "exam", which a loose JavaScript comparison would take
    // as equal to the text; it must not appear.
    const PlannerData data =
        withPlan({record({{"id", "exam"}}), record({{"id", "s2"}, {"studyFor", "exam"}, {"dueDate", "2026-03-05"}}),
                  record({{"id", "other"}, {"studyFor", "quiz"}, {"dueDate", "2026-03-01"}}),
                  record({{"id", "s1"}, {"studyFor", "exam"}, {"dueDate", "2026-03-04"}}),
                  record({{"id", "n"}, {"studyFor", JSONValue::Array{"exam"}}})},
                 nullptr);
    EXPECT_EQ(idsOf(PlannerLogic::studySessionsOf("exam", data, dates)), (Ids{"s1", "s2"}));
    EXPECT_TRUE(PlannerLogic::studySessionsOf("none", data, dates).empty());
}

}  // namespace
}  // namespace morvane
