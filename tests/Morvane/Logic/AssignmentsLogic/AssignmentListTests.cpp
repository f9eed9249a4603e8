/*
 * Checks which assignments the list shows, in what order, and the counts and empty-state texts
 * that go with it. Documents are built from JSON and read through a TestContext that fixes the
 * clock and time zone, because today, tomorrow and overdue depend on both. One test replays
 * recorded lists, and the others use small documents in which each entry stands for one rule.
 * Lists are compared as ids through idsOf, so order matters as well as membership.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Morvane/JSON/JSONParser.h"
#include "Morvane/Logic/AssignmentsLogic/AssignmentList.h"
#include "tests/support/fixtures/JSONPrinting.h"
#include "tests/support/fixtures/TestContext.h"
#include "tests/support/fixtures/TestData.h"
#include "tests/support/fixtures/ViewDocuments.h"

using namespace morvane;
using namespace morvane::AssignmentsLogic;
using testsupport::documentFrom;
using testsupport::json;

namespace {

// An entry that is not an object has no id to read, so its description stands in and it still
// takes a place in the compared list.
std::vector<std::string> idsOf(const JSONValue::Array& list) {
    std::vector<std::string> ids;
    for (const JSONValue& entry : list) {
        ids.push_back(entry.isObject() ? JS::toString(entry["id"]) : entry.description());
    }
    return ids;
}

}  // namespace

// Recorded from node in America/New_York: the list as JavaScript's own toLowerCase,
// includes and Date select it, sorted by the planner's stable merge sort.
TEST(AssignmentList, FiltersSearchesAndCountsMatchJavaScript) {
    const JSONValue fixture = json(testsupport::readFile(testsupport::fixture("views/assignment_list.json")));
    ASSERT_TRUE(fixture.isArray());
    // Guards against a shortened fixture, which would otherwise pass with fewer comparisons.
    ASSERT_EQ(fixture.arrayValue()->size(), 9u);
    for (const JSONValue& c : *fixture.arrayValue()) {
        const PlannerData data = documentFrom(*c["doc"]);
        const testsupport::TestContext context(*c["now"]->numberValue(), "America/New_York");
        const JSONValue& expected = *c["counts"];
        const Counts got = counts(data, context);
        EXPECT_EQ(got, (Counts{static_cast<std::int64_t>(*expected["total"]->numberValue()),
                               static_cast<std::int64_t>(*expected["pending"]->numberValue()),
                               static_cast<std::int64_t>(*expected["overdue"]->numberValue()),
                               static_cast<std::int64_t>(*expected["today"]->numberValue()),
                               static_cast<std::int64_t>(*expected["tomorrow"]->numberValue()),
                               static_cast<std::int64_t>(*expected["completed"]->numberValue())}))
            << c["now"]->description();
        // Pending and completed split the total between them. Overdue, today and tomorrow overlap
        // with these and are left out of the sum.
        EXPECT_EQ(got.pending + got.completed, got.total);
        for (const JSONValue& run : *c["cases"]->arrayValue()) {
            const std::string filter = *run["filter"]->stringValue();
            const std::string search = *run["search"]->stringValue();
            std::vector<std::string> want;
            for (const JSONValue& id : *run["ids"]->arrayValue()) want.push_back(*id.stringValue());
            EXPECT_EQ(idsOf(filtered(data, filter, search, context)), want)
                << "filter " << filter << " search '" << search << "' now " << c["now"]->description();
        }
    }
}

// A class is the first with the text of the entry's "classId" as its "id", as find() gives it.
TEST(AssignmentList, SearchReadsTheFirstClassOfAnId) {
    // Only the entry's side is turned into text: classId 7 becomes "7", which matches the string
    // ids but not the class whose id is the number 7. Both assignments therefore belong to Alpha,
    // and Beta, second with the same id, is never reached.
    const PlannerData data = documentFrom(json(R"({"classes":[{"id":7,"name":"Number"},{"id":"7","name":"Alpha"},
        {"id":"7","name":"Beta"}],"assignments":[{"id":"a","title":"x","classId":7},{"id":"b","title":"y","classId":"7"}]})"));
    const testsupport::TestContext context(1741539600000, "America/New_York");
    EXPECT_EQ(idsOf(filtered(data, "all", "alpha", context)), (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(filtered(data, "all", "beta", context).empty());
    EXPECT_TRUE(filtered(data, "all", "number", context).empty());
}

TEST(AssignmentList, SeriesShowOnceButCountEveryOccurrence) {
    // The entries r2 and r3 are occurrences of the series r. The entries late and midnight lie one
    // minute apart on either side of the start of the current day, and x and y have no due date.
    const PlannerData data = documentFrom(json(R"({"assignments":[
        {"id":"r","recurrence":"weekly","dueDate":"2025-03-10T10:00:00"},
        {"id":"r2","parentId":"r","dueDate":"2025-03-17T10:00:00"},
        {"id":"r3","parentId":"r","dueDate":"2025-03-24T10:00:00"},
        {"id":"done","completed":true,"dueDate":"2025-03-09T08:00:00"},
        {"id":"open","dueDate":"2025-03-09T20:00:00"},
        {"id":"late","dueDate":"2025-03-08T23:59:00"},
        {"id":"midnight","dueDate":"2025-03-09T00:00:00"},
        {"id":"x"},{"id":"y"}]})"));
    const testsupport::TestContext context(1741521600000.0, "UTC");  // 9 March 2025, 12:00
    // The series appears once, through r, and r2 and r3 are left out. Although r has a date, it
    // comes after the undated x and y.
    EXPECT_EQ(idsOf(filtered(data, "pending", "", context)),
              (std::vector<std::string>{"late", "midnight", "open", "x", "y", "r"}));
    // Completed work due today is listed too, but last: done is due at 08:00 and still follows
    // open at 20:00.
    EXPECT_EQ(idsOf(filtered(data, "today", "", context)), (std::vector<std::string>{"midnight", "open", "done"}));
    // Overdue goes by the day, not the hour. At noon, midnight is twelve hours past and still
    // belongs to today.
    EXPECT_EQ(idsOf(filtered(data, "overdue", "", context)), (std::vector<std::string>{"late"}));
    EXPECT_EQ(idsOf(filtered(data, "tomorrow", "", context)), (std::vector<std::string>{"r"}));
    // Filter names are case-sensitive. An unknown one hides nothing, so the occurrences and the
    // completed entry all appear, with the completed one at the end.
    EXPECT_EQ(idsOf(filtered(data, "Pending", "", context)),
              (std::vector<std::string>{"late", "midnight", "open", "r", "r2", "r3", "x", "y", "done"}));
    // In the order total, pending, overdue, today, tomorrow, completed. Pending is 9 - 1 = 8
    // because r2 and r3 count here, and today is 3 because midnight, open and done all fall on it.
    EXPECT_EQ(counts(data, context), (Counts{9, 8, 1, 3, 1, 1}));
}

TEST(AssignmentList, EmptyStatesAndLiteralIncludes) {
    const PlannerData empty = documentFrom(json(R"({"assignments":[],"classes":"x"})"));
    const PlannerData classesOnly = documentFrom(json(R"({"assignments":{},"classes":[{"id":"c"}]})"));
    const PlannerData some = documentFrom(json(R"({"assignments":[{"id":"a"}],"classes":[]})"));
    // A single space already counts as a search, so the search text is not trimmed before this
    // choice.
    EXPECT_EQ(emptyState(empty, " "),
              (EmptyState{"No assignments found", "Try a different search term.", EmptyAction::none}));
    // A "classes" value that is not an array counts as having no classes, so the user is sent to
    // add one first. In the same way, the object under "assignments" in the next check counts as
    // no assignments.
    EXPECT_EQ(emptyState(empty, ""), (EmptyState{"No assignments yet", "Add a class first; assignments live under it.",
                                                 EmptyAction::addClass}));
    EXPECT_EQ(emptyState(classesOnly, ""),
              (EmptyState{"No assignments yet", "Add one here, or let your school sync bring them in.",
                          EmptyAction::newAssignment}));
    EXPECT_EQ(emptyState(some, ""),
              (EmptyState{"Nothing in this view", "Try another filter above.", EmptyAction::none}));

    struct Case {
        const char* text;
        const char* search;
        bool expected;
    };
    const Case cases[] = {
        {"anything", "", true},
        {"", "", true},
        {"", "a", false},
        {"\u00C9t\u00E9", "\u00C9", true},
        {"\u00C9t\u00E9", "E\u0301", false},
        {"E\u0301t\u00E9", "E", true},
        {"a\U0001F600b", "\U0001F600", true},
        {"math", " math", false},
        {"the math", " math", true},
    };
    for (const Case& c : cases) EXPECT_EQ(jsIncludes(c.text, c.search), c.expected) << c.text << " / " << c.search;
    EXPECT_EQ(filters.size(), 6u);
    EXPECT_EQ(filters.front(), "pending");
    EXPECT_EQ(filters.back(), "all");
}
