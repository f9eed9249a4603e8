/*
 * Checks how edits reach stored assignments, one record at a time through saveAssignment and a
 * whole recurring series at once through saveSeries. The tests build a PlannerData from JSON text
 * or through addAssignment, apply an edit, and look at the stored records, often as text in which
 * key order counts. The series tests share one fixed clock and a TestContext that numbers its ids,
 * so the expected ids depend on the order in which assignments and reminders are created. The
 * number saveSeries returns is the count of members left afterwards.
 */
#include "Morvane/Logic/Mutations/AssignmentEdits.h"

#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

#include "Morvane/Logic/Mutations/AddAssignment.h"
#include "Morvane/Logic/Mutations/AssignmentUpdate.h"
#include "tests/support/fixtures/DocumentText.h"
#include "tests/support/fixtures/JSONPrinting.h"
#include "tests/support/fixtures/TestContext.h"

namespace morvane {
namespace {

using testsupport::json;
using testsupport::keyText;

using PlannerMutations::AssignmentEdit;
using PlannerMutations::Day;
using PlannerMutations::SeriesEdit;

constexpr double kNow = 1771599600000;  // 2026-02-20T15:00:00.000Z

// Gives one entry per assignment in stored order. The due value is printed as JSON, so a string
// keeps its quotes and the expected lists must include them; a record without a due value becomes
// the bare word none.
std::vector<std::string> dueDates(const PlannerData& data) {
    std::vector<std::string> out;
    for (const Assignment& assignment : data.assignments()) {
        const std::optional<JSONValue> due = assignment.dueDate();
        out.push_back(due ? due->description() : "none");
    }
    return out;
}

// A weekly series due 4, 11, 18 and 25 March 2026 at 23:59 in New York, one reminder a day
// before each: "id1" and its reminder "id2", then "id3" and "id4", and so on.
PlannerData weeklySeries(const PlannerContext& context) {
    PlannerData data;
    data.set("classes", json(R"([{"id":"c1","name":"Biology"},{"id":"c2","name":"Chemistry"}])"));
    PlannerMutations::NewAssignment form("Reading", "c1", 2026, 3, 4);
    form.recurrence = "weekly";
    // The end day is included: 4 March plus three weeks is 25 March, which makes four members and,
    // with one reminder each, eight ids.
    form.recurrenceEnd = Day{2026, 3, 25};
    form.reminderDays = {1};
    form.estMinutes = 30;
    (void)PlannerMutations::addAssignment(form, data, context);
    return data;
}

// The padded title and description exercise the trimming. Class c2 differs from the c1 of
// weeklySeries, so a record the edit reached can be told from one it missed.
SeriesEdit seriesEdit(std::optional<Day> newEnd) {
    return SeriesEdit{" Lab notes ", "c2", "homework", "high", " weekly ", true, newEnd};
}

TEST(SaveAssignment, EmptyEditAndDetaching) {
    PlannerData data;
    data.set("assignments", json(R"([{"id":"one","recurrence":"none","title":"x","customDOW":[2]},)"
                                 R"({"id":"occ","recurrence":"none","parentId":"root","customDOW":[1],"dueDate":"d"},)"
                                 R"({"id":"root","recurrence":"custom","recurrenceEndDate":"2026-04-01",)"
                                 R"("customDOW":[1]}])"));
    const std::string before = testsupport::documentText(data);
    // The third argument asks for the assignment to be detached from its series. Without it, an
    // empty edit leaves even a series member alone. With it, "one" still has no parentId and no
    // recurrence to drop, so its customDOW of [2] stays.
    PlannerMutations::saveAssignment("occ", AssignmentEdit(), false, data);
    PlannerMutations::saveAssignment("one", AssignmentEdit(), true, data);
    AssignmentEdit retitle;
    retitle.title = "x";
    PlannerMutations::saveAssignment("nobody", retitle, true, data);
    EXPECT_EQ(testsupport::documentText(data), before);

    // Detaching sets recurrence to none, parentId to null and customDOW to an empty list. Keys
    // already present keep their place and missing ones go to the end, so root gains parentId
    // last; its recurrenceEndDate is left behind.
    PlannerMutations::saveAssignment("occ", AssignmentEdit(), true, data);
    PlannerMutations::saveAssignment("root", AssignmentEdit(), true, data);
    EXPECT_EQ(keyText(data, "assignments"),
              R"([{"id":"one","recurrence":"none","title":"x","customDOW":[2]},)"
              R"({"id":"occ","recurrence":"none","parentId":null,"customDOW":[],"dueDate":"d"},)"
              R"({"id":"root","recurrence":"none","recurrenceEndDate":"2026-04-01","customDOW":[],"parentId":null}])");
}

TEST(SaveAssignment, FieldsAreWrittenInTheirOrder) {
    PlannerData data;
    data.set("assignments", json(R"([{"id":"a","estMinutes":20,"attachments":["x"]}])"));
    AssignmentEdit edit;
    // Trimming covers the no-break space and the newline as well as plain spaces, while the
    // classId below is stored with its spaces.
    edit.title = "\u00A0 Essay \n";
    edit.classId = " c1 ";
    edit.type = "essay";
    edit.priority = "";
    edit.estMinutes = std::optional<std::int64_t>(45);
    // An outer value around an empty inner one means "clear", so doneMinutes is written as null;
    // an empty outer optional would skip the field.
    edit.doneMinutes = std::optional<std::int64_t>();
    // The stamp is stored as given, without a check that it is a date.
    edit.dueStamp = "not a date";
    edit.inClass = false;
    edit.description = "  ";
    edit.attachments = JSONValue::Array{"y"};
    PlannerMutations::saveAssignment("a", edit, false, data);
    // estMinutes and attachments were already in the record and are replaced in place. The other
    // fields are appended in the order the edit writes them, so reordering those writes would
    // change the saved text.
    EXPECT_EQ(keyText(data, "assignments"),
              R"([{"id":"a","estMinutes":45,"attachments":["y"],"title":"Essay","classId":" c1 ","type":"essay",)"
              R"("priority":"","doneMinutes":null,"dueDate":"not a date","inClass":false,"description":""}])");
}

TEST(SaveAssignment, MinutesAndAttachments) {
    const struct {
        const char* name;
        std::optional<std::optional<std::int64_t>> minutes;
        std::optional<JSONValue::Array> attachments;
        const char* record;
    } cases[] = {
        {"minutes cleared", std::optional<std::int64_t>(), std::nullopt, R"({"id":"a","estMinutes":null})"},
        {"zero clears", std::optional<std::int64_t>(0), std::nullopt, R"({"id":"a","estMinutes":null})"},
        {"negative clears", std::optional<std::int64_t>(-5), std::nullopt, R"({"id":"a","estMinutes":null})"},
        {"thirty", std::optional<std::int64_t>(30), std::nullopt, R"({"id":"a","estMinutes":30})"},
        {"absent stays absent", std::nullopt, std::nullopt, R"({"id":"a"})"},
        {"no attachments is an empty list", std::nullopt, JSONValue::Array(), R"({"id":"a"})"},
        {"new attachments", std::nullopt, JSONValue::Array{JSONObject{{"url", "u"}}},
         R"({"id":"a","attachments":[{"url":"u"}]})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PlannerData data;
        data.set("assignments", json(R"([{"id":"a"}])"));
        AssignmentEdit edit;
        edit.estMinutes = c.minutes;
        // An empty list on a record without attachments counts as no change, so the key is not
        // created.
        edit.attachments = c.attachments;
        PlannerMutations::saveAssignment("a", edit, false, data);
        EXPECT_EQ(keyText(data, "assignments"), std::string("[") + c.record + "]");
    }
    // An equal list writes nothing, so the record keeps its order.
    PlannerData data;
    data.set("assignments", json(R"([{"attachments":[{"a":1,"b":2}],"id":"a"}])"));
    AssignmentEdit same;
    // Objects compare equal whatever the order of their keys. Had this list been written, the
    // saved text would show b before a.
    same.attachments = JSONValue::Array{json(R"({"b":2,"a":1})")};
    PlannerMutations::saveAssignment("a", same, false, data);
    EXPECT_EQ(keyText(data, "assignments"), R"([{"attachments":[{"a":1,"b":2}],"id":"a"}])");
}

// Both expected triggers are 23:59 in New York on the day before. Daylight saving starts on 8
// March 2026, so 3 March 23:59 is 04:59 UTC the next day, but 10 March 23:59 is 03:59 UTC.
TEST(SaveSeries, ShortenRemovesLaterMembersAndTheirReminders) {
    testsupport::TestContext context(kNow, "America/New_York");
    PlannerData data = weeklySeries(context);
    // The end becomes 15 March at 23:59, so the members due on 18 and 25 March go and two are
    // left.
    EXPECT_EQ(PlannerMutations::saveSeries("id1", seriesEdit(Day{2026, 3, 15}), data, context), 2);
    EXPECT_EQ(dueDates(data), (std::vector<std::string>{R"("2026-03-04T23:59:00")", R"("2026-03-11T23:59:00")"}));
    const auto root = data.assignment("id1");
    EXPECT_EQ(*root->raw()["recurrenceEndDate"], JSONValue("2026-03-15T23:59:00"));
    EXPECT_EQ(*root->raw()["title"], JSONValue("Lab notes"));
    EXPECT_EQ(*data.assignment("id3")->raw()["description"], JSONValue("weekly"));
    // Reminders keep their class name; only the title follows the edit.
    EXPECT_EQ(keyText(data, "reminders"),
              R"([{"id":"id2","assignmentId":"id1","classId":"c1","title":"Lab notes","className":"Biology",)"
              R"("dueDate":"2026-03-04T23:59:00","daysBefor":1,"triggerAt":"2026-03-04T04:59:00.000Z"},)"
              R"({"id":"id4","assignmentId":"id3","classId":"c1","title":"Lab notes","className":"Biology",)"
              R"("dueDate":"2026-03-11T23:59:00","daysBefor":1,"triggerAt":"2026-03-11T03:59:00.000Z"}])");
    // Building the series took eight ids; shortening it takes none.
    EXPECT_EQ(context.idsIssued(), 8);
}

TEST(SaveSeries, ExtendContinuesFromTheLatestMember) {
    testsupport::TestContext context(kNow, "America/New_York");
    PlannerData data = weeklySeries(context);
    // The new occurrences copy the root as the edit leaves it, completion included.
    PlannerMutations::update("id1", data, [](JSONObject& root) {
        root.set("completed", true);
        root.set("completedAt", "2026-03-04T12:00:00.000Z");
    });
    // The latest member is due on 25 March, so weekly steps up to 8 April add 1 April and 8 April,
    // making six.
    EXPECT_EQ(PlannerMutations::saveSeries("id1", seriesEdit(Day{2026, 4, 8}), data, context), 6);
    const auto& records = *data["assignments"]->arrayValue();
    ASSERT_EQ(records.size(), 6u);
    // The copy gets its own id, due date and parentId, and a recurrence of none, which makes it a
    // member and not a second root. parentId comes last because the root has no such key to
    // overwrite.
    EXPECT_EQ(records[4].description(),
              R"({"id":"id9","classId":"c2","title":"Lab notes","type":"homework","dueDate":"2026-04-01T23:59:00",)"
              R"("priority":"high","estMinutes":30,"inClass":true,"description":"weekly","completed":true,)"
              R"("recurrence":"none","recurrenceEndDate":"2026-04-08T23:59:00","customDOW":[],"attachments":[],)"
              R"("createdAt":"2026-02-20T15:00:00.000Z","reminderDays":[1],"completedAt":"2026-03-04T12:00:00.000Z",)"
              R"("parentId":"id1"})");
    EXPECT_EQ(*records[5]["dueDate"], JSONValue("2026-04-08T23:59:00"));
    const auto& reminders = *data["reminders"]->arrayValue();
    ASSERT_EQ(reminders.size(), 6u);
    // A new reminder is built from the edited assignment, so it names c2 and Chemistry while the
    // older ones keep Biology.
    EXPECT_EQ(reminders[4].description(),
              R"({"id":"id10","assignmentId":"id9","classId":"c2","title":"Lab notes","className":"Chemistry",)"
              R"("dueDate":"2026-04-01T23:59:00","daysBefor":1,"triggerAt":"2026-04-01T03:59:00.000Z"})");
    // Ids are taken in pairs, the assignment first and then its reminder: id9 and id10 for 1
    // April, id11 and id12 for 8 April.
    EXPECT_EQ(*reminders[5]["id"], JSONValue("id12"));
    EXPECT_EQ(*reminders[5]["assignmentId"], JSONValue("id11"));
    // Existing reminders get the new title and keep their class.
    EXPECT_EQ(*reminders[0]["title"], JSONValue("Lab notes"));
    EXPECT_EQ(*reminders[0]["className"], JSONValue("Biology"));
}

TEST(SaveSeries, CustomSeriesCanOnlyBeShortened) {
    testsupport::TestContext context(kNow, "America/New_York");
    PlannerData data;
    PlannerMutations::NewAssignment form("Problem set", "c1", 2026, 3, 4);
    form.dueHour = 9;
    form.recurrence = "custom";
    // Days 1 and 3 are Monday and Wednesday. After the root on Wednesday 4 March come 9 and 11
    // March; the next match, 16 March, lies past the end, so there are three members.
    form.customDOW = {1, 3};
    form.recurrenceEnd = Day{2026, 3, 15};
    (void)PlannerMutations::addAssignment(form, data, context);
    ASSERT_EQ(data.assignments().size(), 3u);

    // A later end is stored on the root but adds no members to a custom series.
    EXPECT_EQ(PlannerMutations::saveSeries("id1", seriesEdit(Day{2026, 4, 30}), data, context), 3);
    EXPECT_EQ(*data.assignment("id1")->raw()["recurrenceEndDate"], JSONValue("2026-04-30T23:59:00"));
    // A member due exactly at the new end (23:59 on 9 March) stays.
    EXPECT_EQ(PlannerMutations::saveSeries("id1", seriesEdit(Day{2026, 3, 9}), data, context), 2);
    EXPECT_EQ(dueDates(data), (std::vector<std::string>{R"("2026-03-04T09:00:00")", R"("2026-03-09T23:59:00")"}));
}

TEST(SaveSeries, EndBeforeTheFirstDueDayRemovesTheWholeSeries) {
    testsupport::TestContext context(kNow, "America/New_York");
    PlannerData data = weeklySeries(context);
    // The parent named here is id2, which is a reminder's id, so this assignment is outside the
    // series and must outlive it together with its reminder.
    data.mutableValue("assignments")->mutableArray()->push_back(json(R"({"id":"other","parentId":"id2"})"));
    data.mutableValue("reminders")->mutableArray()->push_back(json(R"({"id":"r","assignmentId":"other"})"));
    // An end on 1 March lies before the root's own due day, 4 March, so the root goes as well.
    EXPECT_EQ(PlannerMutations::saveSeries("id1", seriesEdit(Day{2026, 3, 1}), data, context), 0);
    EXPECT_EQ(keyText(data, "assignments"), R"([{"id":"other","parentId":"id2"}])");
    EXPECT_EQ(keyText(data, "reminders"), R"([{"id":"r","assignmentId":"other"}])");
}

TEST(SaveSeries, WithoutANewEndEveryMemberIsEditedAndNothingMoves) {
    testsupport::TestContext context(kNow, "America/New_York");
    PlannerData data = weeklySeries(context);
    // A parentId that is a number does not match the root's text id, so this record stays out of
    // the edit and out of the count.
    data.mutableValue("assignments")->mutableArray()->push_back(json(R"({"id":"stray","parentId":1})"));
    const std::vector<std::string> before = dueDates(data);
    EXPECT_EQ(PlannerMutations::saveSeries("id1", seriesEdit(std::nullopt), data, context), 4);
    EXPECT_EQ(dueDates(data), before);
    for (const Assignment& assignment : data.assignments()) {
        const bool member = !(*assignment.raw()["id"] == JSONValue("stray"));
        EXPECT_EQ(assignment.raw()["title"] == std::nullopt, !member);
        if (member) {
            EXPECT_EQ(*assignment.raw()["classId"], JSONValue("c2"));
            EXPECT_EQ(*assignment.raw()["inClass"], JSONValue(true));
            // Without a new end, the bare day stored when the series was made stays; a new end
            // would be stored with its 23:59:00.
            EXPECT_EQ(*assignment.raw()["recurrenceEndDate"], JSONValue("2026-03-25"));
        }
    }
    for (const JSONValue& reminder : *data["reminders"]->arrayValue()) {
        EXPECT_EQ(*reminder["title"], JSONValue("Lab notes"));
    }
    EXPECT_EQ(context.idsIssued(), 8);
}

TEST(SaveSeries, OddInput) {
    testsupport::TestContext context(kNow, "America/New_York");
    // An unknown series: nothing changes, but both lists are written back as arrays.
    PlannerData odd;
    odd.set("assignments", 5);
    odd.set("reminders", std::nullopt);
    EXPECT_EQ(PlannerMutations::saveSeries("id1", seriesEdit(Day{2026, 4, 8}), odd, context), 0);
    EXPECT_EQ(keyText(odd, "assignments"), "[]");
    EXPECT_EQ(keyText(odd, "reminders"), "[]");

    // An end day the calendar cannot form still becomes the root's end, and nothing else changes.
    PlannerData data = weeklySeries(context);
    const Day farAway{std::numeric_limits<std::int64_t>::max(), 1, 1};
    EXPECT_EQ(PlannerMutations::saveSeries("id1", seriesEdit(farAway), data, context), 4);
    EXPECT_EQ(*data.assignment("id1")->raw()["recurrenceEndDate"], JSONValue("9223372036854775807-01-01T23:59:00"));
    EXPECT_EQ(data.assignments().size(), 4u);

    // Reminder days are taken as stored, and a trigger beyond the range of times is no time.
    PlannerMutations::update("id1", data,
                             [](JSONObject& root) { root.set("reminderDays", json(R"([1.5, "2", null, 1e300])")); });
    // The end stored just before is far beyond 1 April, yet a member is added, because the
    // extension is measured from the latest due date, 25 March. Of the four reminder days, only
    // the numbers 1.5 and 1e300 make reminders, so four grow to six.
    EXPECT_EQ(PlannerMutations::saveSeries("id1", seriesEdit(Day{2026, 4, 1}), data, context), 5);
    const auto& reminders = *data["reminders"]->arrayValue();
    ASSERT_EQ(reminders.size(), 6u);
    EXPECT_EQ(*reminders[4]["daysBefor"], JSONValue(1.5));
    // 1 April 23:59 in New York is 03:59 UTC on 2 April, and 36 hours earlier is 15:59 UTC on 31
    // March.
    EXPECT_EQ(*reminders[4]["triggerAt"], JSONValue("2026-03-31T15:59:00.000Z"));
    EXPECT_EQ(*reminders[5]["triggerAt"], JSONValue("Invalid Date"));
}

}  // namespace
}  // namespace morvane
