/*
 * Checks the wording shown for repeating assignments, assignment types, durations and time
 * estimates. Small JSON documents are built inline and passed to the label functions, which are
 * compared with complete sentences. Series are tied together by parentId, so the series tests
 * depend on the order and ids of one shared list. The last test follows an estimate from a
 * starting guess through reported times to the adjustment made by prep answers.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Morvane/JSON/JSONParser.h"
#include "Morvane/Logic/AssignmentsLogic/SeriesLabels.h"
#include "Morvane/Logic/Estimates.h"
#include "tests/support/fixtures/JSONPrinting.h"
#include "tests/support/fixtures/TestContext.h"
#include "tests/support/fixtures/ViewDocuments.h"

using namespace morvane;
using namespace morvane::AssignmentsLogic;
using testsupport::documentFrom;
using testsupport::json;

// The two functions read customDOW differently. The label keeps the stored order, repeats and
// unknown days, so [5,1,1] gives "Fri, Mon, Mon" and 9 leaves an empty slot. The tag goes through
// the week once and matches numbers only, so the same list gives "M F" and the text "1" gives
// nothing after the arrow.
TEST(SeriesLabels, RepeatLabelsAndTags) {
    struct Case {
        const char* assignment;
        const char* label;
        // Holds no value when the assignment should have no tag at all; repeatLabel still returns
        // its general sentence in those cases.
        std::optional<std::string> tag;
    };
    const Case cases[] = {
        {R"({"recurrence":"custom","customDOW":[1,3,5]})", "Repeats on Mon, Wed, Fri", "\u21BB M W F"},
        {R"({"recurrence":"custom","customDOW":[1,9]})", "Repeats on Mon, ", "\u21BB M"},
        {R"({"recurrence":"custom","customDOW":["2"]})", "Repeats on Tue", "\u21BB "},
        {R"({"recurrence":"custom","customDOW":[5,1,1]})", "Repeats on Fri, Mon, Mon", "\u21BB M F"},
        {R"({"recurrence":"custom","customDOW":["1"]})", "Repeats on Mon", "\u21BB "},
        {R"({"recurrence":"custom","customDOW":[0,6,"01",-0,1.0]})", "Repeats on Sun, Sat, , Sun, Mon",
         "\u21BB S M Sa"},
        {R"({"recurrence":"custom","customDOW":[]})", "Repeats custom", "\u21BB custom"},
        {R"({"recurrence":"custom","customDOW":"1,2"})", "Repeats custom", "\u21BB custom"},
        {R"({"recurrence":"weekly"})", "Repeats weekly", "\u21BB weekly"},
        {R"({"recurrence":7})", "Repeats 7", "\u21BB 7"},
        {R"({"recurrence":"none","parentId":"r"})", "Part of a repeating series", "\u21BB recurring"},
        {R"({"parentId":5})", "Part of a repeating series", "\u21BB recurring"},
        {R"({"recurrence":"none"})", "Part of a repeating series", std::nullopt},
        {R"("weekly")", "Part of a repeating series", std::nullopt},
    };
    for (const Case& c : cases) {
        const JSONValue assignment = json(c.assignment);
        EXPECT_EQ(repeatLabel(assignment), c.label) << c.assignment;
        EXPECT_EQ(recurTag(assignment), c.tag) << c.assignment;
    }
}

TEST(SeriesLabels, SeriesMembersPositionsAndEnds) {
    // The checks below address these items by position. r3 stands before r2 and r4 has no due
    // date, so list order and date order differ.
    const PlannerData data = documentFrom(json(R"({"assignments":[
        {"id":"r","recurrence":"weekly","dueDate":"2025-06-09T10:00:00"},
        {"id":"r3","parentId":"r","dueDate":"2025-06-23T10:00:00"},
        {"id":"r2","parentId":"r","dueDate":"2025-06-16T10:00:00"},
        {"id":"r4","parentId":"r"},
        {"id":"other","dueDate":"2025-06-30T10:00:00"},
        {"id":5,"recurrence":"daily","dueDate":"2025-06-01T10:00:00"},
        {"id":"n1","parentId":5}, "r"]})"));
    const JSDate dates = testsupport::datesIn("UTC");
    const JSONValue::Array& list = *data["assignments"]->arrayValue();
    // A repeating item is its own series and a child takes its parent's id. The plain item and the
    // bare string at the end belong to none.
    EXPECT_EQ(seriesId(list[0]), "r");
    EXPECT_EQ(seriesId(list[2]), "r");
    EXPECT_EQ(seriesId(list[4]), std::nullopt);
    EXPECT_EQ(seriesId(list[6]), "5");
    EXPECT_EQ(seriesId(list[7]), std::nullopt);
    EXPECT_EQ(seriesMembers("r", data).size(), 4u);
    // seriesId turns the number 5 into text, but membership compares without converting, so
    // neither the item with id 5 nor its child is found under "5".
    EXPECT_EQ(seriesMembers("5", data).size(), 0u);

    // r2 is third in the list but second by due date, and the count of four includes r4, which has
    // no date.
    EXPECT_EQ(seriesInfo(list[2], data, dates), (SeriesInfo{"Part of a repeating series", 2, 4, "r"}));
    EXPECT_EQ(seriesInfo(list[0], data, dates), (SeriesInfo{"Repeats weekly", 1, 4, "r"}));
    // With no members found, position and count are both 0, yet the result still exists and
    // carries the series id.
    EXPECT_EQ(seriesInfo(list[6], data, dates), (SeriesInfo{"Part of a repeating series", 0, 0, "5"}));
    EXPECT_EQ(seriesInfo(list[4], data, dates), std::nullopt);

    // A stored end date wins and is cut to its day. Without one the latest due date among the
    // members is used, here that of r3, 2025-06-23. When neither yields a day the result is empty
    // text.
    EXPECT_EQ(seriesEndValue(json(R"({"recurrenceEndDate":"2025-06-30T23:59:00.000Z"})"), "r", data, dates),
              "2025-06-30");
    EXPECT_EQ(seriesEndValue(json(R"({"recurrenceEndDate":"2025-07-04"})"), "r", data, dates), "2025-07-04");
    EXPECT_EQ(seriesEndValue(list[0], "r", data, dates), "2025-06-23");
    EXPECT_EQ(seriesEndValue(json(R"({"recurrenceEndDate":20250630})"), "nobody", data, dates), "");
}

TEST(SeriesLabels, TypeWordsEscapesAndDurations) {
    struct Plural {
        const char* type;
        const char* plural;
        bool singular;
    };
    // Only the exact lower-case words have special forms: "quiz" becomes quizzes but "Quiz"
    // becomes Quizs. Null and 0 count as no type and read as assignments, while 12 is turned into
    // text and gets an s.
    const Plural plurals[] = {{"null", "assignments", false},    {R"("quiz")", "quizzes", false},
                              {R"("lab")", "labs", false},       {R"("homework")", "homework", true},
                              {R"("other")", "this type", true}, {R"("Quiz")", "Quizs", false},
                              {"0", "assignments", false},       {"12", "12s", false}};
    for (const Plural& p : plurals) {
        EXPECT_EQ(typePlural(json(p.type)), p.plural) << p.type;
        // typeSingular takes the whole assignment while typePlural takes just the type, hence the
        // wrapping object.
        EXPECT_EQ(typeSingular(JSONValue(JSONObject{{"type", json(p.type)}})), p.singular) << p.type;
    }
    EXPECT_EQ(typePlural(std::nullopt), "assignments");
    EXPECT_FALSE(typeSingular(std::nullopt));

    const PlannerData data =
        documentFrom(json(R"({"classes":[{"id":"c1","name":"Math & <Art>"},{"id":"7","name":"\"Q\" 'n'"}]})"));
    // The class name comes out escaped for markup, double quotes included but single quotes not.
    // The numeric classId 7 finds the class whose id is "7".
    EXPECT_EQ(typeLabel(json(R"({"type":"quiz","classId":"c1"})"), data), "Quizzes in Math &amp; &lt;Art&gt;");
    EXPECT_EQ(typeLabel(json(R"({"type":"other","classId":7})"), data), "This type in &quot;Q&quot; 'n'");
    // Upper-casing the first letter can lengthen the text: the sharp s becomes SS. A null classId
    // leaves out the "in" part.
    EXPECT_EQ(typeLabel(json(R"({"type":"\u00DFtudy","classId":null})"), data), "SStudys");
    EXPECT_EQ(typeLabel(std::nullopt, data), "Assignments");
    // Text that is already escaped gets escaped again, so a string should pass through esc once.
    EXPECT_EQ(esc("a &lt; b"), "a &amp;lt; b");

    struct Duration {
        double minutes;
        const char* text;
    };
    // The last: the remainder is m % 60, as node gives it; m - 60h would be 0 there.
    const Duration durations[] = {{59.5, "1h"},    {61, "1h 1m"}, {0.4, "0m"},
                                  {0, "0m"},       {-30, "0m"},   {NAN, "0m"},
                                  {45, "45m"},     {120, "2h"},   {90, "1h 30m"},
                                  {1439.5, "24h"}, {0.5, "1m"},   {77836090016246220.0, "1297268166937437h 4m"}};
    // Minutes are rounded before they are split, which is why 59.5 gives 1h and not 60m. The
    // largest value lies where doubles are 16 apart, so it is stored as 77836090016246224, and
    // that leaves 4 after division by 60.
    for (const Duration& d : durations) EXPECT_EQ(fmtDur(d.minutes), d.text) << d.minutes;
}

// A numeric actual time is compared with the estimate first: against 45 minutes, 49 counts as
// about the same and 50 as 5m longer. An actual time given as text is passed over, which leaves
// the note that the estimate was set by hand. Without either, the note describes the starting
// guess, and here the class name is not escaped.
TEST(SeriesLabels, TimeNotesExplainTheEstimate) {
    const PlannerData empty = documentFrom(json(R"({"classes":[{"id":"c1","name":"Bio & Chem"}]})"));
    struct Case {
        const char* assignment;
        const char* note;
    };
    const Case plain[] = {
        {R"({"estMinutes":45,"actualMinutes":49})", "Took about as long as estimated."},
        {R"({"estMinutes":45,"actualMinutes":50})", "Took 5m longer than the 45m estimate."},
        {R"({"estMinutes":90,"actualMinutes":110})", "Took 20m longer than the 1h 30m estimate."},
        {R"({"estMinutes":90,"actualMinutes":30})", "Took 1h less than the 1h 30m estimate."},
        {R"({"estMinutes":90,"actualMinutes":"110"})", "You set this estimate."},
        {R"({"type":"homework"})",
         "A starting guess for homework. Once you report how long homework takes, it becomes the average of those "
         "times."},
        {R"({"type":"essay","classId":"c1"})",
         "A starting guess for a essay. Once you report how long essays in Bio & Chem take, it becomes the average of "
         "those times."},
        {R"({})",
         "A starting guess for a assignment. Once you report how long assignments take, it becomes the average of "
         "those times."},
        {R"({"type":"other","classId":null})",
         "A starting guess for a other. Once you report how long this type takes, it becomes the average of those "
         "times."},
    };
    for (const Case& c : plain) EXPECT_EQ(timeNote(json(c.assignment), empty), c.note) << c.assignment;

    // The plain mean of 30, 60 and 90 is 60, but the note says about 1h 5m because the latest
    // report, 90, weighs more.
    const PlannerData reported = documentFrom(json(R"({"classes":[{"id":"c1","name":"Bio"}],"assignments":[
        {"id":"p1","type":"assignment","classId":"c1","actualMinutes":30,"completedAt":"2025-01-01"},
        {"id":"p2","type":"assignment","classId":"c1","actualMinutes":60,"completedAt":"2025-01-02"},
        {"id":"p3","type":"assignment","classId":"c1","actualMinutes":90,"completedAt":"2025-01-03"},
        {"id":"e1","type":"essay","classId":"c1","actualMinutes":100,"completedAt":"2025-01-03"}]})"));
    EXPECT_EQ(timeNote(json(R"({"id":"new","type":"assignment","classId":"c1"})"), reported),
              "From the 3 times you reported for assignments in Bio (about 1h 5m, recent ones counting most), "
              "blended with the starting guess of 45m until there are more.");
    const JSONValue essay = json(R"({"id":"new","type":"essay","classId":"c1"})");
    const auto once = Estimates::averageInfo(essay, reported);
    // Both checks must stop the test on failure, since once is dereferenced next and the singular
    // wording holds for one report.
    ASSERT_TRUE(once);
    ASSERT_EQ(once->n, 1);
    EXPECT_EQ(timeNote(essay, reported), "From the time you reported for essays in Bio (" + fmtDur(once->avg) +
                                             "), blended with the starting guess of 2h 30m until there are more.");

    // Prep answers on earlier tests of the class scale the estimate and add a sentence.
    const auto prepped = [](const char* answers) {
        return documentFrom(
            json(std::string(R"({"classes":[{"id":"c1","name":"Bio"}],"assignments":[)") + answers + "]}"));
    };
    const JSONValue test = json(R"({"id":"t","type":"test","classId":"c1"})");
    const std::string guess =
        "A starting guess for a test. Once you report how long tests in Bio take, it becomes the average of those "
        "times.";
    EXPECT_EQ(timeNote(test, prepped(R"({"id":"o","type":"test","classId":"c1","prep":"more","prepAt":"1"})")),
              guess + " Then 20% more because you said recent Bio tests needed more prep.");
    EXPECT_EQ(timeNote(test, prepped(R"({"id":"o","type":"test","classId":"c1","prep":"less","prepAt":"1"})")),
              guess + " Then 15% less because you said recent Bio tests had more prep than they needed.");
    // One answer each way leaves 5% more, so the sentence takes the wording for more prep. An
    // answer of "right" adds no sentence.
    EXPECT_EQ(timeNote(test, prepped(R"({"id":"o","type":"test","classId":"c1","prep":"more","prepAt":"1"},
                                        {"id":"q","type":"test","classId":"c1","prep":"less","prepAt":"2"})")),
              guess + " Then 5% more because you said recent Bio tests needed more prep.");
    EXPECT_EQ(timeNote(test, prepped(R"({"id":"o","type":"test","classId":"c1","prep":"right","prepAt":"1"})")), guess);
}
