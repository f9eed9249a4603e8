/*
 * Adds assignments through PlannerMutations::addAssignment and checks the document that results:
 * the first record, the occurrences that follow it and the reminders for each. Every test supplies
 * a form, a document and a context with a fixed clock, whose identifiers count up from "id1", so
 * whole records can be compared as text. The refusal tests also check that the document text is
 * unchanged and that no identifier was drawn. One test replays a fixture of complete series, and
 * the others pin single rules and the edges of the calendar.
 */
#include "Morvane/Logic/Mutations/AddAssignment.h"

#include <chrono>
#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

#include "Morvane/JSON/JSONParser.h"
#include "tests/support/fixtures/DocumentText.h"
#include "tests/support/fixtures/JSONPrinting.h"
#include "tests/support/fixtures/TestContext.h"
#include "tests/support/fixtures/TestData.h"

namespace morvane {
namespace {

using PlannerMutations::AddError;
using PlannerMutations::NewAssignment;

constexpr double kNow = 1771599600000;  // 2026-02-20T15:00:00.000Z

// The value must be a number, since the optional is dereferenced unchecked; the cast drops any
// fraction.
std::int64_t integer(const JSONValue& value) {
    return static_cast<std::int64_t>(*value.numberValue());
}

// An absent list gives an empty vector, so optional lists can be passed straight in. A value that
// is present must be an array of numbers.
std::vector<std::int64_t> integers(OptionalRef<const JSONValue> list) {
    std::vector<std::int64_t> out;
    if (list) {
        for (const JSONValue& element : *list->arrayValue()) out.push_back(integer(element));
    }
    return out;
}

// The form a fixture case describes; fields it leaves out keep their defaults.
NewAssignment formOf(const JSONValue& input) {
    // Title, class and due day are required in each fixture case and are dereferenced without a
    // check, unlike the fields below.
    NewAssignment form(*input["title"]->stringValue(), *input["classId"]->stringValue(), integer(*input["dueYear"]),
                       integer(*input["dueMonth"]), integer(*input["dueDay"]));
    if (auto hour = input["dueHour"]) form.dueHour = integer(*hour);
    if (auto minute = input["dueMinute"]) form.dueMinute = integer(*minute);
    if (auto type = input["type"]) form.type = *type->stringValue();
    if (auto priority = input["priority"]) form.priority = *priority->stringValue();
    if (auto minutes = input["estMinutes"]) form.estMinutes = integer(*minutes);
    if (auto description = input["description"]) form.description = *description->stringValue();
    if (auto recurrence = input["recurrence"]) form.recurrence = *recurrence->stringValue();
    if (auto end = input["recurrenceEnd"]) {
        // The end day is stored as an array of year, month and day, in that order, and must have
        // all three elements because they are indexed directly.
        const auto day = integers(end);
        form.recurrenceEnd = PlannerMutations::Day{day[0], day[1], day[2]};
    }
    form.customDOW = integers(input["customDOW"]);
    form.reminderDays = integers(input["reminderDays"]);
    if (auto attachments = input["attachments"]) form.attachments = *attachments->arrayValue();
    return form;
}

// The element at `index` of the array under `key`.
const JSONValue& element(const PlannerData& data, std::string_view key, std::size_t index) {
    // The key must hold an array longer than `index`; neither is checked. The reference points
    // into the document, so use it before the next change to that document.
    return (*data[key]->arrayValue())[index];
}

// The class matters to tests with reminders, which are written only when the form's class id is
// found in the document. Its name is copied into each reminder as "className".
PlannerData documentWithClass() {
    PlannerData data;
    data.set("classes", JSONValue::Array{JSONObject{{"id", "c1"}, {"name", "Biology"}}});
    return data;
}

// Each element of an array as compact JSON text, so a failure names the record that differs.
std::vector<std::string> texts(const JSONValue& list) {
    std::vector<std::string> out;
    for (const JSONValue& element : *list.arrayValue()) out.push_back(element.description());
    return out;
}

// Series written by the web application's algorithm with JavaScript's Date in New York
// (tools/series_oracle.js): occurrences across both daylight-saving changes, 30-day months,
// custom weekdays at 23:59, every "triggerAt", and identifiers drawn root, its reminders,
// then each occurrence followed by its reminders.
TEST(AddAssignment, SeriesMatchTheWebApplication) {
    const JSONValue fixture = JSONParser::parse(testsupport::readFile(testsupport::fixture("edits/series.json")));
    // The expected "createdAt" values depend on the clock, so a fixture generated for another
    // moment stops the test here instead of failing in each record.
    ASSERT_EQ(*fixture["now"]->numberValue(), kNow);
    for (const JSONValue& c : *fixture["cases"]->arrayValue()) {
        SCOPED_TRACE(*c["name"]->stringValue());
        // A new context for each case starts the identifiers at "id1" again, which the fixture's
        // expected records rely on.
        testsupport::TestContext context(kNow, *fixture["zone"]->stringValue());
        PlannerData data;
        data.set("classes", *fixture["classes"]);
        const std::string id = PlannerMutations::addAssignment(formOf(*c["input"]), data, context);
        EXPECT_EQ(id, "id1");
        EXPECT_EQ(texts(*data["assignments"]), texts(*c["assignments"]));
        EXPECT_EQ(texts(*data["reminders"]), texts(*c["reminders"]));
    }
}

TEST(AddAssignment, ErrorsComeInOrderBeforeAnythingIsWritten) {
    // The rows overlap their faults to fix the order of the checks: title, then class, then
    // weekdays. The second row has all three faults and must report the title; the third has two
    // and must report the class. A title made only of white space, including U+00A0 and U+3000,
    // counts as empty.
    const struct {
        const char* title;
        const char* classId;
        const char* recurrence;
        std::vector<std::int64_t> customDOW;
        AddError expected;
    } cases[] = {
        {" \t\u00A0\u3000 ", "c1", "none", {}, AddError::noTitle},
        {"", "", "custom", {}, AddError::noTitle},
        {"Essay", "", "custom", {}, AddError::noClass},
        {"Essay", "c1", "custom", {}, AddError::noDays},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        testsupport::TestContext context(kNow);
        PlannerData data = documentWithClass();
        // The stray 3 and the unset reminders make the comparison sensitive to any tidying of the
        // lists, not just to an added record.
        data.set("assignments", JSONValue::Array{JSONObject{{"id", "old"}}, 3});
        data.set("reminders", std::nullopt);
        const std::string before = testsupport::documentText(data);
        NewAssignment form(c.title, c.classId, 2026, 3, 4);
        form.recurrence = c.recurrence;
        form.customDOW = c.customDOW;
        // With a reminder requested, a premature draw of identifiers for reminders would also show
        // in the count below.
        form.reminderDays = {1};
        try {
            (void)PlannerMutations::addAssignment(form, data, context);
            ADD_FAILURE() << "no error";
        } catch (const AddError& error) {
            EXPECT_EQ(error, c.expected);
        }
        EXPECT_EQ(testsupport::documentText(data), before);
        // Identifiers must not be used up by a refused form, so the checks have to come before the
        // first draw.
        EXPECT_EQ(context.idsIssued(), 0);
    }
    // A class of spaces is a class; "weekly" ignores the weekdays and stores none.
    testsupport::TestContext context(kNow);
    // This document has no classes at all: adding needs a class id that is not empty, not one that
    // is known.
    PlannerData data;
    NewAssignment form("Essay", "  ", 2026, 3, 4);
    form.recurrence = "weekly";
    form.customDOW = {1, 3};
    EXPECT_EQ(PlannerMutations::addAssignment(form, data, context), "id1");
    EXPECT_EQ(element(data, "assignments", 0)["customDOW"]->description(), "[]");
}

// Compares the record as one string, which fixes the order of its keys as well as their values.
// The title is trimmed, the estimate of -5 becomes null, and the end day is stored even though
// "none" never uses it.
TEST(AddAssignment, RecordOfASingleAssignment) {
    testsupport::TestContext context(kNow);
    PlannerData data = documentWithClass();
    NewAssignment form(" Essay ", "c1", 2026, 3, 4);
    form.dueMinute = 30;  // ignored without an hour
    form.estMinutes = -5;
    form.recurrenceEnd = PlannerMutations::Day{2026, 4, 1};
    form.attachments = {"https://example.org", JSONObject{{"name", "a.pdf"}}};
    EXPECT_EQ(PlannerMutations::addAssignment(form, data, context), "id1");
    EXPECT_EQ(element(data, "assignments", 0).description(),
              R"({"id":"id1","classId":"c1","title":"Essay","type":"assignment","dueDate":"2026-03-04T23:59:00",)"
              R"("priority":"none","estMinutes":null,"inClass":false,"description":"","completed":false,)"
              R"("recurrence":"none","recurrenceEndDate":"2026-04-01","customDOW":[],)"
              R"("attachments":["https://example.org",{"name":"a.pdf"}],"createdAt":"2026-02-20T15:00:00.000Z",)"
              R"("reminderDays":[]})");
    EXPECT_EQ(data["reminders"]->description(), "[]");
}

TEST(AddAssignment, DueTimeAndMinutes) {
    // Without an hour the assignment is due at 23:59, whatever the minute says; with an hour alone
    // the minute is 0. An estimate is kept only from 1 upwards, so 0 is stored as null just like a
    // missing one.
    const struct {
        std::optional<std::int64_t> hour, minute, estMinutes;
        const char* dueDate;
        JSONValue stored;
    } cases[] = {
        {std::nullopt, std::nullopt, 45, "2026-03-04T23:59:00", 45},
        {9, std::nullopt, 0, "2026-03-04T09:00:00", nullptr},
        {std::nullopt, 30, std::nullopt, "2026-03-04T23:59:00", nullptr},
        {7, 5, 1, "2026-03-04T07:05:00", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dueDate);
        testsupport::TestContext context(kNow);
        PlannerData data;
        NewAssignment form("Essay", "c1", 2026, 3, 4);
        form.dueHour = c.hour;
        form.dueMinute = c.minute;
        form.estMinutes = c.estMinutes;
        (void)PlannerMutations::addAssignment(form, data, context);
        const JSONValue& record = element(data, "assignments", 0);
        EXPECT_EQ(*record["dueDate"], JSONValue(c.dueDate));
        EXPECT_EQ(record["estMinutes"]->description(), c.stored.description());
    }
}

// A far end day (a year typed 20260) would fill memory with occurrences: a series of more
// than maxSeriesOccurrences is refused before anything is written or drawn, and one of exactly
// that many is stored whole. 2026-03-04 plus 3,660 days is 2036-03-11.
TEST(AddAssignment, SeriesTooLongIsRefusedBeforeAnythingIsWritten) {
    using PlannerMutations::Day;
    // The end days and counts in the table are worked out from this limit; if it changes, the
    // build stops here until they are recalculated.
    static_assert(PlannerMutations::maxSeriesOccurrences == 3660);
    // Occurrences are counted from after the due day up to and including the end day, and the
    // first assignment is not among them. Daily to 12 March 2036 would make 3,661 and is refused,
    // while weekly to 11 March gives 3,660 / 7 = 522 whole weeks. The limit applies to
    // occurrences, not to the length of the span: weekdays 7 and -1 match no day, so that row is
    // accepted with none although it ends in the year 20260.
    const struct {
        const char* name;
        const char* recurrence;
        std::vector<std::int64_t> customDOW;
        Day end;
        std::optional<std::size_t> occurrences;  // none: refused
    } cases[] = {
        {"daily into the year 20260", "daily", {}, Day{20260, 3, 4}, std::nullopt},
        {"weekly into the year 20260", "weekly", {}, Day{20260, 3, 4}, std::nullopt},
        {"monthly into the year 99999", "monthly", {}, Day{99999, 1, 1}, std::nullopt},
        {"every weekday into the year 20260", "custom", {0, 1, 2, 3, 4, 5, 6}, Day{20260, 3, 4}, std::nullopt},
        {"one weekday into the year 20260", "custom", {3}, Day{20260, 3, 4}, std::nullopt},
        {"daily, one past the limit", "daily", {}, Day{2036, 3, 12}, std::nullopt},
        {"daily, exactly the limit", "daily", {}, Day{2036, 3, 11}, 3660},
        {"custom, every day up to the limit", "custom", {0, 1, 2, 3, 4, 5, 6}, Day{2036, 3, 11}, 3660},
        {"custom with no weekday that exists", "custom", {7, -1}, Day{20260, 3, 4}, 0},
        {"weekly for ten years", "weekly", {}, Day{2036, 3, 11}, 522},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TestContext context(kNow);
        PlannerData data = documentWithClass();
        data.set("assignments", JSONValue::Array{JSONObject{{"id", "old"}}});
        const std::string before = testsupport::documentText(data);
        NewAssignment form("Essay", "c1", 2026, 3, 4);
        form.recurrence = c.recurrence;
        form.customDOW = c.customDOW;
        form.recurrenceEnd = c.end;
        form.reminderDays = {1};
        // A span to the year 20260 covers more than 6.6 million days. The generous bound at the
        // end of the loop catches a calculation that becomes far too slow over such a span without
        // failing on a busy machine.
        const auto start = std::chrono::steady_clock::now();
        if (c.occurrences) {
            EXPECT_EQ(PlannerMutations::addAssignment(form, data, context), "id1");
            // The 2 stands for the "old" record, which must be kept, and the first assignment of
            // the series.
            EXPECT_EQ(data["assignments"]->arrayValue()->size(), 2 + *c.occurrences);
        } else {
            try {
                (void)PlannerMutations::addAssignment(form, data, context);
                ADD_FAILURE() << "no error";
            } catch (const AddError& error) {
                EXPECT_EQ(error, AddError::seriesTooLong);
                // The exception's text is the enumerator's own name, so code that reports what()
                // depends on this spelling.
                EXPECT_STREQ(error.what(), "seriesTooLong");
            }
            EXPECT_EQ(testsupport::documentText(data), before);
            EXPECT_EQ(context.idsIssued(), 0);
        }
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    }
}

TEST(AddAssignment, WhenASeriesHasNoOccurrences) {
    // None of these forms is refused: each stores its single assignment, with the recurrence and
    // end day as given. A misspelt recurrence acts like "none" but keeps its spelling. The largest
    // 64-bit year is written out in full as text, although no calendar day can be formed from it
    // and so no occurrence follows.
    const struct {
        const char* name;
        const char* recurrence;
        std::optional<PlannerMutations::Day> end;
        const char* recurrenceEndDate;
    } cases[] = {
        {"recurring without an end", "weekly", std::nullopt, "null"},
        {"end before the due day", "daily", PlannerMutations::Day{2026, 3, 3}, R"("2026-03-03")"},
        {"no recurrence", "none", PlannerMutations::Day{2026, 5, 1}, R"("2026-05-01")"},
        {"misspelt recurrence", "weekley", PlannerMutations::Day{2026, 5, 1}, R"("2026-05-01")"},
        {"end day the calendar cannot form", "daily",
         PlannerMutations::Day{std::numeric_limits<std::int64_t>::max(), 1, 1}, R"("9223372036854775807-01-01")"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TestContext context(kNow);
        PlannerData data;
        NewAssignment form("Essay", "c1", 2026, 3, 4);
        form.recurrence = c.recurrence;
        form.recurrenceEnd = c.end;
        (void)PlannerMutations::addAssignment(form, data, context);
        // An ASSERT, since the lines below index the first record without a bounds check.
        ASSERT_EQ(data["assignments"]->arrayValue()->size(), 1u);
        EXPECT_EQ(element(data, "assignments", 0)["recurrenceEndDate"]->description(), c.recurrenceEndDate);
        EXPECT_EQ(*element(data, "assignments", 0)["recurrence"], JSONValue(c.recurrence));
    }
}

// An unknown class id does not stop the assignments; it only suppresses their reminders, because
// there is no class to take a name from.
TEST(AddAssignment, RemindersNeedAKnownClass) {
    testsupport::TestContext context(kNow);
    PlannerData data = documentWithClass();
    NewAssignment form("Quiz", "c9", 2026, 3, 4);
    form.recurrence = "daily";
    form.recurrenceEnd = PlannerMutations::Day{2026, 3, 6};
    form.reminderDays = {1};
    EXPECT_EQ(PlannerMutations::addAssignment(form, data, context), "id1");
    // The first assignment on 4 March and its occurrences on the 5th and 6th use "id1" to "id3".
    // The same context is used again below, which is why the next call returns "id4".
    EXPECT_EQ(data["assignments"]->arrayValue()->size(), 3u);
    EXPECT_EQ(data["reminders"]->description(), "[]");

    // Repeated days give one reminder each, differing only in "id".
    form.classId = "c1";
    form.recurrence = "none";
    // The days are not made unique, so the two reminders draw "id5" and "id6" after the
    // assignment's "id4".
    form.reminderDays = {1, 1};
    EXPECT_EQ(PlannerMutations::addAssignment(form, data, context), "id4");
    const auto& reminders = *data["reminders"]->arrayValue();
    ASSERT_EQ(reminders.size(), 2u);
    EXPECT_EQ(*reminders[0]["id"], JSONValue("id5"));
    // A copy, so that giving it the first reminder's id leaves the document alone. With the ids
    // equal, comparing the text covers all the other fields at once.
    JSONValue second = reminders[1];
    second.mutableObject()->set("id", "id5");
    EXPECT_EQ(second.description(), reminders[0].description());
}

// With no zone offset, "triggerAt" is simply the due time minus the given days: 1 gives 9 March, 0
// the due time itself, and -2 gives 12 March, after the assignment is due. The reminders keep the
// order of the form's list and draw their ids after the assignment.
TEST(AddAssignment, TriggerTimesInUTC) {
    testsupport::TestContext context(kNow, "UTC");
    PlannerData data = documentWithClass();
    NewAssignment form("Quiz", "c1", 2026, 3, 10);
    form.reminderDays = {1, 0, -2};
    (void)PlannerMutations::addAssignment(form, data, context);
    EXPECT_EQ(data["reminders"]->description(),
              R"([{"id":"id2","assignmentId":"id1","classId":"c1","title":"Quiz","className":"Biology",)"
              R"("dueDate":"2026-03-10T23:59:00","daysBefor":1,"triggerAt":"2026-03-09T23:59:00.000Z"},)"
              R"({"id":"id3","assignmentId":"id1","classId":"c1","title":"Quiz","className":"Biology",)"
              R"("dueDate":"2026-03-10T23:59:00","daysBefor":0,"triggerAt":"2026-03-10T23:59:00.000Z"},)"
              R"({"id":"id4","assignmentId":"id1","classId":"c1","title":"Quiz","className":"Biology",)"
              R"("dueDate":"2026-03-10T23:59:00","daysBefor":-2,"triggerAt":"2026-03-12T23:59:00.000Z"}])");
}

// A trigger time that is no time at all is written "Invalid Date": the reminder stays with
// its assignment but reads back as no time, so it never falls due.
TEST(AddAssignment, UnformableTriggerTimesAreWrittenInvalid) {
    // Month 13 and year 10000 fail through the due date, the enormous reminder day through the
    // subtraction. For the last two rows, 20,522 - 100,020,522 = -100,000,000, the first day of
    // the range, where 23:59 still fits; one day more lands a minute before the range begins.
    const struct {
        const char* name;
        std::int64_t year, month;
        std::int64_t days;
        const char* triggerAt;
    } cases[] = {
        {"month 13", 2026, 13, 1, "Invalid Date"},
        {"year 10000", 10000, 1, 1, "Invalid Date"},
        {"enormous reminder day", 2026, 3, std::numeric_limits<std::int64_t>::max(), "Invalid Date"},
        // 10 March 2026 is day 20522 after 1970; times reach back 100,000,000 days.
        {"just inside the range of times", 2026, 3, 100'020'522, "-271821-04-20T23:59:00.000Z"},
        {"just outside", 2026, 3, 100'020'523, "Invalid Date"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TestContext context(kNow);
        PlannerData data = documentWithClass();
        NewAssignment form("Quiz", "c1", c.year, c.month, 10);
        form.reminderDays = {c.days};
        (void)PlannerMutations::addAssignment(form, data, context);
        EXPECT_EQ(*element(data, "reminders", 0)["triggerAt"], JSONValue(c.triggerAt));
    }
}

TEST(AddAssignment, OddDocumentsAndCalendarEdges) {
    testsupport::TestContext context(kNow);
    PlannerData data;
    // A value that is not a list is replaced by a new list when the assignment is added. The three
    // records expected below leave no room for the 5.
    data.set("assignments", 5);
    data.set("reminders", std::nullopt);
    NewAssignment form("Essay", "c1", 2026, 13, 40);  // stored as given, carried by the calendar
    form.recurrence = "weekly";
    // The end day is inclusive. Day 40 of month 13 carries to 9 February 2027, so weekly steps
    // fall on the 16th and the 23rd, the latter exactly on this day.
    form.recurrenceEnd = PlannerMutations::Day{2027, 2, 23};
    (void)PlannerMutations::addAssignment(form, data, context);
    const auto& records = *data["assignments"]->arrayValue();
    ASSERT_EQ(records.size(), 3u);
    // The first record keeps the impossible date as typed, while the occurrences below are written
    // as real calendar days.
    EXPECT_EQ(*records[0]["dueDate"], JSONValue("2026-13-40T23:59:00"));  // 9 February 2027
    EXPECT_EQ(*records[1]["dueDate"], JSONValue("2027-02-16T23:59:00"));
    EXPECT_EQ(*records[2]["dueDate"], JSONValue("2027-02-23T23:59:00"));
    EXPECT_EQ(data["reminders"]->description(), "[]");

    // A due day at the end of the integers: no occurrence can be formed, and none is.
    PlannerData far;
    // Stepping one day past this value would overflow a 64-bit integer, so the day has to be
    // rejected before any arithmetic on it.
    NewAssignment last("Essay", "c1", 2026, 1, std::numeric_limits<std::int64_t>::max());
    last.recurrence = "daily";
    last.recurrenceEnd = PlannerMutations::Day{2026, 12, 31};
    (void)PlannerMutations::addAssignment(last, far, context);
    EXPECT_EQ(far["assignments"]->arrayValue()->size(), 1u);
    // Custom weekdays are tried as well as daily steps, so both ways of forming a series meet the
    // extreme day. The document already holds the daily attempt's record, hence the expected size
    // of 2.
    last.recurrence = "custom";
    last.customDOW = {0};
    (void)PlannerMutations::addAssignment(last, far, context);
    EXPECT_EQ(far["assignments"]->arrayValue()->size(), 2u);
}

}  // namespace
}  // namespace morvane
