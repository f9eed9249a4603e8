/*
 * Sorts small lists of assignments with Urgency::sorted and compares the order of their ids.
 * Records are written as JSON, views turns them into Assignment values, and order sorts those with
 * the dates of a named time zone and joins the ids with spaces. The table works through the sort
 * keys, and two further tests cover the time zone and the caller's own list.
 */
#include "Morvane/Logic/Urgency.h"

#include <gtest/gtest.h>

#include "Morvane/JSON/JSONParser.h"
#include "tests/support/fixtures/TestContext.h"

namespace morvane {
namespace {

// The text must be a JSON array whose records Assignment::from accepts, because both results are
// dereferenced without a check.
std::vector<Assignment> views(std::string_view jsonArray) {
    const JSONValue records = JSONParser::parse(jsonArray);
    std::vector<Assignment> out;
    for (const JSONValue& record : *records.arrayValue()) out.push_back(*Assignment::from(record));
    return out;
}

// The "id"s in urgency order.
std::string order(std::string_view jsonArray, std::string_view zone = "UTC") {
    std::string ids;
    for (const Assignment& a : Urgency::sorted(views(jsonArray), testsupport::datesIn(zone))) {
        // The space goes in only once ids has text, so a single assignment gives "a" and an empty
        // list gives "".
        ids += (ids.empty() ? "" : " ") + a.id();
    }
    return ids;
}

// In "day before priority", highLate and lowEarly share 5 March, so priority puts highLate first
// although it is due 15 hours later; highNextDay comes last because its day is 6 March. Where no
// key differs the input order stays: missing, bad and beyond have no usable date and keep their
// order behind the dated ones.
TEST(Urgency, OrdersByCompletionDayPriorityTypeTimeAndTitle) {
    const struct {
        const char* name;
        const char* assignments;
        const char* order;
    } cases[] = {
        {"empty", "[]", ""},
        {"one", R"([{"id":"a","completed":true}])", "a"},
        {"open undated before completed overdue",
         R"([{"id":"done","completed":true,"dueDate":"2025-01-01T10:00:00Z"},{"id":"open"}])", "open done"},
        {"dated before missing, unparsable and out-of-range dates",
         R"([{"id":"missing"},{"id":"bad","dueDate":"someday"},{"id":"far","dueDate":8.64e15},
             {"id":"beyond","dueDate":8.640000000000001e15},{"id":"dated","dueDate":"2025-01-01"}])",
         "dated far missing bad beyond"},
        {"day before priority",
         R"([{"id":"lowEarly","priority":"low","dueDate":"2025-03-05T08:00:00Z"},
             {"id":"highLate","priority":"high","dueDate":"2025-03-05T23:00:00Z"},
             {"id":"highNextDay","priority":"high","dueDate":"2025-03-06T00:00:00Z"}])",
         "highLate lowEarly highNextDay"},
        {"missing and unknown priorities rank as none",
         R"([{"id":"none","priority":"none"},{"id":"odd","priority":"urgent"},{"id":"missing"},
             {"id":"medium","priority":"medium"},{"id":"zero","priority":0}])",
         "medium none odd missing zero"},
        {"type after priority",
         R"([{"id":"homework","type":"homework"},{"id":"unknown","type":"lab"},{"id":"plain"},
             {"id":"quiz","type":"quiz"},{"id":"other","type":"other"},{"id":"test","type":"test"}])",
         "test quiz homework plain unknown other"},
        {"time within one day, priority and type",
         R"([{"id":"late","dueDate":"2025-03-05T18:00:00Z"},{"id":"early","dueDate":"2025-03-05T09:00:00Z"}])",
         "early late"},
        {"titles without case, numbers by value",
         R"([{"id":"e10","title":"essay 10"},{"id":"E9","title":"Essay 9"},{"id":"E2","title":"Essay 2"},
             {"id":"b","title":"b"},{"id":"A","title":"A"}])",
         "A b E2 E9 e10"},
        {"equal titles keep input order",
         R"([{"id":"first","title":"Read"},{"id":"second","title":"Read"},{"id":"third","title":"read"}])",
         "first second third"},
        {"title decides when a due time is NaN",
         R"([{"id":"z","title":"z","dueDate":"2025-03-05T09:00:00Z"},{"id":"a","title":"a","dueDate":"x"},
             {"id":"m","title":"m","dueDate":"2025-03-05T10:00:00Z"}])",
         "z m a"},
        {"null is the start of 1970, 1.9 is 1 ms",
         R"([{"id":"dated","dueDate":"1971-01-01"},{"id":"one","dueDate":1.9,"title":"b"},
             {"id":"null","dueDate":null,"title":"a"},{"id":"undated"}])",
         "null one dated undated"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // order returns a std::string, so this compares text and not two char pointers.
        EXPECT_EQ(order(c.assignments), c.order);
    }
}

TEST(Urgency, DueDaysAreLocalDays) {
    // 04:00Z on the 15th is 23:00 on the 14th in New York: the same local day as 15:00Z on
    // the 14th, so priority decides there; in UTC they are a day apart.
    const char* assignments = R"([{"id":"low","priority":"low","dueDate":"2025-01-14T15:00:00Z"},
                                  {"id":"high","priority":"high","dueDate":"2025-01-15T04:00:00Z"}])";
    // Here the two are due at 10:00 and 23:00 on the 14th, so high goes first although it is
    // later.
    EXPECT_EQ(order(assignments, "America/New_York"), "high low");
    EXPECT_EQ(order(assignments, "UTC"), "low high");
}

TEST(Urgency, InputIsLeftAsItWas) {
    // The completed assignment comes first, so sorting has to swap the two; a list already in
    // order would look untouched even if it were sorted in place.
    const auto input = views(R"([{"id":"b","completed":true},{"id":"a"}])");
    const auto copy = input;
    const auto result = Urgency::sorted(input, testsupport::datesIn("UTC"));
    EXPECT_EQ(input, copy);
    // Stops on a wrong size, because result[0] must exist below.
    ASSERT_EQ(result.size(), 2u);
    EXPECT_EQ(result[0], input[1]);
}

}  // namespace
}  // namespace morvane
