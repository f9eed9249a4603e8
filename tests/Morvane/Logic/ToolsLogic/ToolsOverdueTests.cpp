/*
 * Checks which reminders and assignments count as due at a fixed moment in New York, and what
 * dismissing, snoozing and completing do to the stored records. Each test builds planner data from
 * JSON text, calls the logic with a context that supplies the clock and time zone, and compares
 * the ids or the exact JSON left behind. Calls within a test build on each other, since they
 * change the same data. Many records are malformed on purpose, to fix how missing ids, mixed types
 * and bad dates are treated.
 */
#include "Morvane/Logic/ToolsLogic/ToolsOverdue.h"

#include <gtest/gtest.h>

#include <cmath>

#include "Morvane/JSON/JS.h"
#include "Morvane/Logic/ToolsLogic/ToolsReminders.h"
#include "tests/support/fixtures/DocumentText.h"
#include "tests/support/fixtures/TestContext.h"

namespace morvane {
namespace {

using testsupport::json;
using testsupport::keyText;

// Wednesday 6 May 2026, 10:00 in New York.
constexpr double kNow = 1778076000000;
constexpr double kHour = 3600000;

// Each id is followed by a space, and a missing one prints as "undefined". The number 5 and the
// string "5" look the same here, so the expectations depend on which records can still be present.
std::string idsOf(const JSONValue::Array& records) {
    std::string ids;
    for (const JSONValue& record : records) ids += JS::toString(record["id"]) + " ";
    return ids;
}

TEST(ToolsReminders, ActiveOnesBelongToOpenAssignmentsAndHaveComeDue) {
    testsupport::TestContext context(kNow, "America/New_York");
    PlannerData data;
    data.set("assignments", json(R"([7,{"id":"a1"},{"id":"a2","completed":true},{"title":"no id"},
                                     {"title":"later, no id","completed":true}])"));
    // "now" falls exactly on the current time and counts as due; "late" is one millisecond after
    // it and does not.
    data.set("reminders", json(R"([
        {"id":"now","assignmentId":"a1","triggerAt":"2026-05-06T14:00:00.000Z"},
        {"id":"late","assignmentId":"a1","triggerAt":"2026-05-06T14:00:00.001Z"},
        {"id":"done","assignmentId":"a2","triggerAt":"2026-05-01T10:00:00"},
        {"id":"gone","assignmentId":"a9","triggerAt":"2026-05-01T10:00:00"},
        {"id":"orphan","triggerAt":"2026-05-01T10:00:00"},
        {"id":"never","assignmentId":"a1"},
        {"id":5,"assignmentId":"a1","triggerAt":0},
        {"id":"5","assignmentId":"a1","triggerAt":"bad"},
        {"assignmentId":"a1","triggerAt":0}])"));
    // A reminder without "assignmentId" finds the first assignment without "id": the number 7.
    EXPECT_EQ(idsOf(ToolsReminders::active(data, context)), "now orphan 5 undefined ");
    // Ids are compared with their type: the number 5 goes and the string "5" stays. Dismissing
    // with no id removes the record that has none.
    ToolsReminders::dismiss(JSONValue(5), data);
    ToolsReminders::dismiss(std::nullopt, data);
    EXPECT_EQ(idsOf(*data["reminders"]->arrayValue()), "now late done gone orphan never 5 ");
    ToolsReminders::clearAll(data);
    EXPECT_EQ(keyText(data, "reminders"), "[]");
}

TEST(ToolsOverdue, ListAndDaysOver) {
    testsupport::TestContext context(kNow, "America/New_York");
    PlannerData data;
    data.set("assignments", json(R"([
        {"id":"y","dueDate":"2026-05-05T23:59:00"},
        {"id":"t","dueDate":"2026-05-06T00:00:00"},
        {"id":"c","dueDate":"2026-05-01T10:00:00","completed":true},
        {"id":"bad","dueDate":"soon"},"text",
        {"id":"w","dueDate":"2026-04-29T10:00:00"}])"));
    // The limit is the start of today, not the current time: "t" was due ten hours ago but today,
    // so it is left out, while "y" from 23:59 yesterday is listed.
    EXPECT_EQ(idsOf(ToolsOverdue::list(data, context)), "y w ");
    // The results fit due minus now in days, rounded up and stripped of its sign: -47 / 24 = -1.96
    // gives 1, and 30 hours ahead, 1.25, gives 2.
    const struct {
        double hoursAgo;
        double days;
    } cases[] = {{48, 2}, {47, 1}, {36, 1}, {9.6, 0}, {0, 0}, {-30, 2}};
    for (const auto& c : cases) {
        const JSONValue record = JSONObject{{"dueDate", kNow - c.hoursAgo * kHour}};
        EXPECT_EQ(ToolsOverdue::daysOver(record, context), c.days) << c.hoursAgo;
    }
    EXPECT_TRUE(std::isnan(ToolsOverdue::daysOver(json(R"({"dueDate":"x"})"), context)));
    // Here -0.4 days rounds up to negative zero, and the sign must not survive.
    EXPECT_FALSE(std::signbit(ToolsOverdue::daysOver(JSONObject{{"dueDate", kNow - 0.4 * 24 * kHour}}, context)));

    EXPECT_EQ(ToolsOverdue::fromRaw("snooze7"), ToolsOverdue::Action::snooze7);
    for (const char* raw : {"Snooze1", "snooze", "complete "}) EXPECT_FALSE(ToolsOverdue::fromRaw(raw)) << raw;
    EXPECT_EQ(ToolsOverdue::rawValue(ToolsOverdue::Action::complete), "complete");
}

TEST(ToolsOverdue, SnoozingAndCompletingRewriteOnlyTheirField) {
    // Saturday 7 March 2026, 23:30 in New York: the clocks go forward that night.
    testsupport::TestContext context(1772944200000, "America/New_York");
    PlannerData data;
    data.set("assignments", json(R"([{"id":"a","completed":false,"dueDate":"2026-03-01T10:00:00","title":"A"},
                                     {"id":"b","dueDate":"2026-03-02T10:00:00","title":"B"},{"id":"a","title":"twin"}])"));
    // Snoozing counts calendar days and sets 23:59. Adding 24 hours to 23:30 would land at 00:30
    // on 9 March, because 8 March has only 23 hours; the expected date is the 8th.
    ToolsOverdue::apply(ToolsOverdue::Action::snooze1, {"a"}, data, context);
    // An id that matches nothing, such as "zz", is ignored. Where two records share an id, only
    // the first is changed, so "twin" stays as it was.
    ToolsOverdue::apply(ToolsOverdue::Action::snooze7, {"b", "zz"}, data, context);
    EXPECT_EQ(keyText(data, "assignments"),
              R"([{"id":"a","completed":false,"dueDate":"2026-03-08T23:59:00","title":"A"},)"
              R"({"id":"b","dueDate":"2026-03-14T23:59:00","title":"B"},{"id":"a","title":"twin"}])");
    // Listing "a" twice still leaves it completed, so the action sets the flag and does not toggle
    // it. An existing field keeps its place, and a new one goes at the end, as in "b".
    ToolsOverdue::apply(ToolsOverdue::Action::complete, {"a", "b", "a"}, data, context);
    EXPECT_EQ(keyText(data, "assignments"),
              R"([{"id":"a","completed":true,"dueDate":"2026-03-08T23:59:00","title":"A"},)"
              R"({"id":"b","dueDate":"2026-03-14T23:59:00","title":"B","completed":true},{"id":"a","title":"twin"}])");
    PlannerData odd;
    // An "assignments" value that is not an array is replaced by an empty one when an action is
    // applied.
    odd.set("assignments", "none");
    ToolsOverdue::apply(ToolsOverdue::Action::complete, {"a"}, odd, context);
    EXPECT_EQ(keyText(odd, "assignments"), "[]");
}

}  // namespace
}  // namespace morvane
