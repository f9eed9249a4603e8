/*
 * Checks how study sessions are named, found, ordered, made, edited and cleared, and how old
 * milestones turn into sessions. Small planner documents are built from JSON text, changed through
 * the functions under test, and compared as text with literals or with reviewed goldens. The
 * longer tests carry one document and one context from step to step, so the issued ids and the
 * goldens depend on the order of the calls. The rest covers the JavaScript-like number parsing,
 * duration text and the preview of work left.
 */
#include "Morvane/Logic/StudyPlans/StudyPlans.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "Morvane/JSON/JSNumber.h"
#include "tests/Morvane/Logic/StudyPlans/StudyPlanGoldens.h"
#include "tests/support/fixtures/DocumentText.h"
#include "tests/support/fixtures/TestContext.h"
#include "tests/support/fixtures/TestData.h"

namespace morvane::StudyPlans {
namespace {

using testsupport::documentText;
using testsupport::json;

// Wednesday 6 May 2026, 10:00 in New York.
constexpr double kNow = 1778076000000;

std::string golden(std::string_view name) {
    return testsupport::studyPlanGolden(name);
}

// Copies the top-level keys of a JSON text into planner data. The text must be a JSON object,
// since the result of objectValue is used without a check.
PlannerData documentOf(std::string_view text) {
    PlannerData data;
    const JSONValue document = json(text);
    for (const auto& [key, value] : *document.objectValue()) data.set(key, value);
    return data;
}

TEST(StudyPlans, NounsAndIconFollowAProjectParent) {
    const JSONValue test = json(R"({"type":"test"})");
    const JSONValue project = json(R"({"type":"project"})");
    // The type is compared with its case, so "Project" counts as an ordinary parent.
    const JSONValue capital = json(R"({"type":"Project"})");
    EXPECT_EQ(planNoun(project), "Project Timeline");
    EXPECT_EQ(icon(project), "git-branch");
    // The bare text "project" is not a record with a type, so it gets the default names, as null
    // does.
    for (const JSONValue& other : {test, capital, JSONValue("project"), JSONValue(nullptr)}) {
        EXPECT_EQ(planNoun(other), "Study Plan");
        EXPECT_EQ(icon(other), "graduation-cap");
    }
    EXPECT_EQ(planNoun(std::nullopt), "Study Plan");
    const struct {
        std::int64_t count;
        const char* test;
        const char* project;
    } cases[] = {{1, "study session", "step"},
                 {0, "study sessions", "steps"},
                 {2, "study sessions", "steps"},
                 {-1, "study sessions", "steps"}};
    // Only a count of exactly 1 takes the singular; 0 and -1 are plural.
    for (const auto& c : cases) {
        EXPECT_EQ(stepNoun(test, c.count), c.test);
        EXPECT_EQ(stepNoun(project, c.count), c.project);
    }
    EXPECT_EQ(studyLabels().at("project").front(), "Outline & plan");
    EXPECT_EQ(studyLabels().at("project").back(), "Finish & check");
}

TEST(StudyPlans, SessionsAreFoundByTextIdOnly) {
    // Numbers and texts are never equal as ids here: the record with id 5 comes first but is
    // passed over for the one with "5", and "c" is no session of "5" because its studyFor is the
    // number 5.
    const PlannerData data = documentOf(R"({"assignments":[
        {"id":5,"title":"number id"},{"id":"5","title":"parent"},
        {"id":"b","studyFor":"5","dueDate":"2026-05-09T23:59:00"},
        {"id":"c","studyFor":5,"dueDate":"2026-05-07T23:59:00"},
        {"id":"d","studyFor":"5","dueDate":"2026-05-08T23:59:00"},
        {"id":"e","studyFor":"5"},
        {"id":"f","studyFor":"5","dueDate":"2026-05-07T23:59:00"}]})");
    const JSDate dates = testsupport::datesIn("America/New_York");
    EXPECT_EQ((*assignment("5", data))["title"]->description(), R"("parent")");
    EXPECT_FALSE(assignment("6", data));
    // Assignments held as an object instead of a list yield no match, even when a key and an id
    // fit.
    EXPECT_FALSE(assignment("5", documentOf(R"({"assignments":{"5":{"id":"5"}}})")));
    std::string ids;
    for (const JSONValue& session : sessionsOf("5", data, dates)) ids += JS::toString(session["id"]);
    // "e" has no due date: comparisons with it never move anything, so "b" stays ahead of it
    // although "f" and "d" pass both, as node's sort gives.
    EXPECT_EQ(ids, "fdbe");
    // The count takes in "e", although it has no due date.
    EXPECT_EQ(sessionCount("5", data, dates), 4);
    EXPECT_EQ(sessionCount("5", PlannerData(), dates), 0);
}

TEST(StudyPlans, PlanSessionsOfTheTreeByDayThenStart) {
    // The tree is "p" plus the records whose studyFor is "p": "s1", the number 7 and one without
    // an id. That leaves out x1, whose assignment is outside the tree, and x6, whose assignment
    // does not exist. Within 2026-05-08, x3 at 540 goes ahead of x2 at 600, although x2 is listed
    // first.
    const PlannerData data = documentOf(R"({"assignments":[
        {"id":"p","type":"test"},{"id":"s1","studyFor":"p"},{"id":7,"studyFor":"p"},{"studyFor":"p"},
        {"id":"other"}],
      "plan":{"sessions":[
        {"id":"x1","assignmentId":"other","dayKey":"2026-05-07","start":0},
        {"id":"x2","assignmentId":"p","dayKey":"2026-05-08","start":600},
        {"id":"x3","assignmentId":"s1","dayKey":"2026-05-08","start":540},
        {"id":"x4","assignmentId":7,"dayKey":"2026-05-07","start":900},
        {"id":"x5","dayKey":"2026-05-07","start":800},
        {"id":"x6","assignmentId":"gone","dayKey":"2026-05-06","start":0},
        {"id":"x7","assignmentId":"s1","dayKey":"2026-05-08"}]}})");
    std::string ids;
    for (const JSONValue& session : planSessionsOfTree("p", data, testsupport::datesIn("UTC"))) {
        ids += JS::toString(session["id"]) + " ";
    }
    // x5 has no assignment, like the session record without "id"; x7 without a start stays put.
    EXPECT_EQ(ids, "x5 x4 x3 x2 x7 ");
    EXPECT_TRUE(
        planSessionsOfTree("p", documentOf(R"({"assignments":[{"id":"p"}]})"), testsupport::datesIn("UTC")).empty());
}

TEST(StudyPlans, ParseIntMinAndMaxOnTheirOwnCases) {
    // The cases follow JavaScript's parseInt in base 10. Leading white space is skipped by
    // JavaScript's own set, which holds U+00A0, U+3000, U+FEFF and U+2028 but not U+0085 or
    // U+180E. Reading ends at the first character that is no ASCII digit, so "0x1A" gives 0 and
    // "3.9" gives 3, and without a single digit the result is NaN.
    const struct {
        const char* text;
        double value;
    } cases[] = {{"  42abc", 42},
                 {"-0", -0.0},
                 {"+7", 7},
                 {"0x1A", 0},
                 {"3.9", 3},
                 {"", kNaN},
                 {"abc", kNaN},
                 {"-", kNaN},
                 {"\u00A012", 12},
                 {"\u0085"
                  "12",
                  kNaN},
                 {"\u180E"
                  "12",
                  kNaN},
                 {"\u3000\uFEFF\u2028-3", -3},
                 {"١٢", kNaN}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const double parsed = jsParseInt(c.text);
        // NaN is not equal to itself, so it needs its own test, and -0.0 == 0.0 holds, so the sign
        // bits are compared as well.
        EXPECT_TRUE(std::isnan(c.value) ? std::isnan(parsed)
                                        : parsed == c.value && std::signbit(parsed) == std::signbit(c.value));
    }
    // With no values the results are the neutral elements, as with Math.min() and Math.max(): any
    // number put in would replace them.
    EXPECT_EQ(jsMin({}), std::numeric_limits<double>::infinity());
    EXPECT_EQ(jsMax({}), -std::numeric_limits<double>::infinity());
    // The two zeros compare as equal in C++, yet the maximum must be the positive one and the
    // minimum the negative one, whatever their order.
    EXPECT_FALSE(std::signbit(jsMax({0.0, -0.0})));
    EXPECT_TRUE(std::signbit(jsMin({0.0, -0.0})));
    // A single NaN decides the result, even between ordinary numbers.
    EXPECT_TRUE(std::isnan(jsMax({1, kNaN, 3})));
}

TEST(StudyPlans, MadeSessionsMatchTheReviewedRecords) {
    // The context fixes the clock and hands out id1, id2 and so on, which makes whole records
    // comparable as text.
    testsupport::TestContext context(kNow, "America/New_York");
    const JSONValue project = json(R"({"id":"p1","classId":"c1","type":"project","priority":"high"})");
    // A session of a project has the type "assignment"; the test below gives "homework". Class and
    // priority come from the parent, the day is extended to 23:59:00, and createdAt is the
    // context's 10:00 in New York written as 14:00 UTC. The key order is part of the comparison.
    EXPECT_EQ(JSONValue(makeStudySession(project, "2026-05-08", "Outline", 45, context)).description(),
              R"({"id":"id1","classId":"c1","title":"Outline","type":"assignment","dueDate":"2026-05-08T23:59:00",)"
              R"("priority":"high","description":"","completed":false,"recurrence":"none","recurrenceEndDate":null,)"
              R"("customDOW":[],"parentId":null,"studyFor":"p1","reminderDays":[],"attachments":[],"estMinutes":45,)"
              R"("createdAt":"2026-05-06T14:00:00.000Z"})");
    const JSONValue test = json(R"({"id":"t1","type":"test","priority":""})");
    // A parent without classId gives a record without that key, and an empty priority becomes
    // "none". The title 12 stays a number.
    EXPECT_EQ(JSONValue(makeStudySession(test, "2026-05-07", 12, 30, context)).description(),
              R"({"id":"id2","title":12,"type":"homework","dueDate":"2026-05-07T23:59:00",)"
              R"("priority":"none","description":"","completed":false,"recurrence":"none","recurrenceEndDate":null,)"
              R"("customDOW":[],"parentId":null,"studyFor":"t1","reminderDays":[],"attachments":[],"estMinutes":30,)"
              R"("createdAt":"2026-05-06T14:00:00.000Z"})");
    // A classId that is null is copied as null, unlike one that is absent. This parent has no id,
    // so the session has no studyFor either.
    const JSONValue nullClass = JSONValue(makeStudySession(json(R"({"classId":null})"), "x", "t", 1, context));
    EXPECT_EQ(nullClass["classId"]->description(), "null");
    EXPECT_FALSE(nullClass["studyFor"]);
    EXPECT_FALSE(JSONValue(makeStudySession(std::nullopt, "x", "t", 1, context))["classId"]);
}

TEST(StudyPlans, AddingAndEditingSessionsStepByStep) {
    testsupport::TestContext context(kNow, "America/New_York");
    PlannerData data = documentOf(R"({"assignments":[
        {"id":"q1","title":"Quiz","type":"quiz","classId":"c1","priority":"medium"},
        {"id":"pr","title":"Project","type":"project"}],
      "reminders":[{"id":"r0","assignmentId":"q1"}]})");
    const std::string start = documentText(data);

    // Refusals in order: the parent, the date, then the title; none writes anything.
    EXPECT_EQ(addSession("zz", "", "", "", data, context), AddOutcome::noParent());
    EXPECT_EQ(addSession("q1", "", "", "", data, context), AddOutcome::refused("Pick a date"));
    EXPECT_EQ(addSession("q1", "2026-05-07", "  \t", "", data, context), AddOutcome::refused("What are you studying?"));
    EXPECT_EQ(addSession("pr", "2026-05-07", " ", "", data, context), AddOutcome::refused("Name the step"));
    EXPECT_EQ(documentText(data), start);
    // A refusal must come before an id is drawn; otherwise the ids expected below would shift.
    EXPECT_EQ(context.idsIssued(), 0);

    // Minutes go through the integer parsing first. Zero, no digits and empty text fall back to
    // 30, "45 min" gives 45, and a negative number is stored as it is.
    const struct {
        const char* minutes;
        double stored;
    } lengths[] = {{"0", 30}, {"abc", 30}, {"", 30}, {"45 min", 45}, {"-15", -15}};
    // The outcome lists the ids that existed before the call in document order, so this list grows
    // by one after each addition.
    std::vector<std::string> before = {"q1", "pr"};
    for (const auto& c : lengths) {
        SCOPED_TRACE(c.minutes);
        // White space is trimmed at both ends of the title only; the two spaces inside it stay.
        const AddOutcome outcome = addSession("q1", "2026-05-08", "  Review  notes ", c.minutes, data, context);
        const std::string id = "id" + std::to_string(context.idsIssued());
        EXPECT_EQ(outcome, AddOutcome::added(id, before));
        const auto made = assignment(id, data);
        ASSERT_TRUE(made);
        EXPECT_EQ((*made)["estMinutes"]->description(), jsNumberString(c.stored));
        EXPECT_EQ((*made)["title"]->description(), R"("Review  notes")");
        before.push_back(id);
    }
    EXPECT_EQ(documentText(data), golden("afterAdding"));

    // Done minutes: nothing usable stores null, digits store their whole part.
    const struct {
        const char* typed;
        const char* stored;
    } done[] = {{"25", "25"}, {"0", "null"}, {"12.7", "12"}, {"", "null"}, {"abc", "null"}, {"-5", "null"}};
    for (const auto& c : done) {
        SCOPED_TRACE(c.typed);
        EXPECT_TRUE(saveDone("id1", c.typed, data));
        EXPECT_EQ((*assignment("id1", data))["doneMinutes"]->description(), c.stored);
    }
    EXPECT_TRUE(saveDone("id2", "12.7", data));
    const std::string afterDone = documentText(data);
    // An unknown id returns false and leaves the document as it was, unlike the six calls above,
    // which return true even when they store null.
    EXPECT_FALSE(saveDone("nope", "5", data));
    EXPECT_EQ(documentText(data), afterDone);

    // Deleting writes both lists; clearing removes every session and its reminders.
    data.set("reminders", std::nullopt);
    // Even an id that matches nothing causes a write: the reminders, just unset, come back as an
    // empty list.
    deleteSession("nope", data);
    EXPECT_EQ(testsupport::keyText(data, "reminders"), "[]");
    data.set("reminders", json(R"([{"id":"r1","assignmentId":"id3"},{"id":"r2","assignmentId":"q1"},
                                  {"id":"r3","assignmentId":"id4"},{"id":"r4","assignmentId":"id5"}])"));
    // Only r4 points at id5, so the other three reminders stay, with their order kept.
    deleteSession("id5", data);
    EXPECT_EQ(testsupport::keyText(data, "reminders"),
              R"([{"id":"r1","assignmentId":"id3"},{"id":"r2","assignmentId":"q1"},{"id":"r3","assignmentId":"id4"}])");
    deleteSession("id1", data);
    const std::string beforeClearOfNone = documentText(data);
    // "pr" has no sessions, and in that case clearing writes nothing at all.
    EXPECT_EQ(clearPlan("pr", data, context.dates()), 0);
    EXPECT_EQ(documentText(data), beforeClearOfNone);
    // Five sessions were added and id5 and id1 deleted, which leaves id2, id3 and id4.
    EXPECT_EQ(clearPlan("q1", data, context.dates()), 3);
    EXPECT_EQ(documentText(data), golden("afterClearing"));
}

TEST(StudyPlans, AddingToRecordsWithoutIdsListsThemAsUndefined) {
    // An entry without an id, even the bare number 3, keeps its place in the list as the text
    // "undefined", as JavaScript's String would give. The reminders key is erased first, so adding
    // must also work without it.
    testsupport::TestContext context(kNow);
    PlannerData data = documentOf(R"({"assignments":[{"title":"no id"},{"id":"p"},3]})");
    data.values.erase("reminders");
    EXPECT_EQ(addSession("p", "2026-05-09", "Go", "20", data, context),
              AddOutcome::added("id1", {"undefined", "p", "undefined"}));
}

TEST(StudyPlans, MilestonesBecomeSessions) {
    testsupport::TestContext context(kNow, "America/New_York");
    // The parents cover the different outcomes: "a" and "b" have entries to convert, "c" has an
    // empty list, "d" holds a null entry, and "e" already has the session e1.
    PlannerData data = documentOf(R"({"assignments":[
        {"id":"a","title":"Essay","type":"essay","classId":"c2","milestones":[
            {"date":"2026-05-10","title":"Outline"},
            {"date":"2026-05-12T18:30:00","title":"Draft","completed":true},
            {"title":7}]},
        {"id":"b","type":"test","milestones":[{"date":""},{"date":"T10:00"},{},5]},
        {"id":"c","milestones":[]},
        {"id":"d","milestones":[{"title":"x"},null]},
        {"id":"e","milestones":[{"title":"old"}]},
        {"id":"e1","studyFor":"e"}]})");
    const std::string start = documentText(data);
    EXPECT_EQ(migrateMilestones("zz", data, context), MigrateResult::none());
    EXPECT_EQ(migrateMilestones("c", data, context), MigrateResult::none());
    // The null comes after a usable entry, so the unchanged document below shows that nothing is
    // written before the failure.
    EXPECT_EQ(migrateMilestones("d", data, context), MigrateResult::threw());
    EXPECT_EQ(documentText(data), start);

    EXPECT_EQ(migrateMilestones("a", data, context), MigrateResult::converted(3));
    // An empty date, a date without a day, an empty object and even the number 5 each count as a
    // converted milestone; it is null that throws.
    EXPECT_EQ(migrateMilestones("b", data, context), MigrateResult::converted(4));
    // With a session already there, the old milestones are removed without making new ones.
    EXPECT_EQ(migrateMilestones("e", data, context), MigrateResult::dropped());
    // After a conversion or a drop no milestones are left, so a second call finds nothing to do
    // and repeating it is harmless.
    for (const char* id : {"a", "b", "e"}) EXPECT_EQ(migrateMilestones(id, data, context), MigrateResult::none());
    EXPECT_EQ(documentText(data), golden("afterMigrating"));

    // Assignments that are a text instead of a list are treated as having no such parent.
    PlannerData odd = documentOf(R"({"assignments":"none"})");
    EXPECT_EQ(migrateMilestones("a", odd, context), MigrateResult::none());
}

TEST(StudyPlans, NumberFieldsDurationsAndPreviews) {
    // Text that forms a number is kept as typed and other text becomes empty. A closing point is
    // cut off, so "12." gives "12" and "." gives nothing. One line break at the end is let
    // through, two are not.
    const struct {
        const char* text;
        const char* kept;
    } inputs[] = {{"12.", "12"}, {".", ""},    {"-.5", "-.5"}, {".5", ".5"},     {"1e5", "1e5"}, {"1.2.3", ""},
                  {"+1", ""},    {"12ab", ""}, {"١٢", "١٢"},   {"12\n", "12\n"}, {"12\n\n", ""}, {"", ""}};
    for (const auto& c : inputs) EXPECT_EQ(numberInputValue(c.text), c.kept) << c.text;

    // Minutes are rounded before they are split, so 59.5 becomes 60 and shows as "1h", not "60m".
    // A zero part of minutes is left out, hours are not turned into days (1500 / 60 = 25), and
    // negative numbers and NaN show as "0m".
    const struct {
        double minutes;
        const char* text;
    } durations[] = {{0, "0m"},  {-5, "0m"},    {kNaN, "0m"},    {59.4, "59m"}, {59.5, "1h"},
                     {60, "1h"}, {61, "1h 1m"}, {150, "2h 30m"}, {1500, "25h"}};
    for (const auto& c : durations) EXPECT_EQ(fmtDur(c.minutes), c.text) << c.minutes;
    EXPECT_EQ(fmtDur(JSONValue("90")), "1h 30m");
    // A JSON value is converted to a number on the way, and text that is no number shows as
    // "NaNh", whereas the plain NaN above shows as "0m".
    EXPECT_EQ(fmtDur(JSONValue("abc")), "NaNh");
    EXPECT_EQ(fmtDur(JSONValue(true)), "1m");
    EXPECT_EQ(fmtDur(JSONValue(nullptr)), "0m");

    using Runs = PriorPreview::Runs;
    const Runs estimated{std::nullopt, "Estimated 2h of work. Anything you've already done comes off that."};
    const Runs covered{std::nullopt, "That covers the whole estimate, so Plan My Week skips it."};
    // Typed minutes count only when they parse to more than zero; otherwise the plain estimate is
    // shown. 120 with "30" leaves 90, and as soon as the typed minutes reach the estimate it is
    // covered, also for an estimate of 0.
    const struct {
        double est;
        const char* typed;
        PriorPreview preview;
        Runs runs;
    } previews[] = {
        {120, "", PriorPreview::estimated(120), estimated},
        {120, "abc", PriorPreview::estimated(120), estimated},
        {120, "-30", PriorPreview::estimated(120), estimated},
        {120, "30", PriorPreview::left(90, 120), {"1h 30m", " left to plan, down from 2h."}},
        {120, "45 minutes", PriorPreview::left(75, 120), {"1h 15m", " left to plan, down from 2h."}},
        {120, "120", PriorPreview::covered(), covered},
        {120, "200", PriorPreview::covered(), covered},
        {0, "10", PriorPreview::covered(), covered},
    };
    for (const auto& c : previews) {
        SCOPED_TRACE(c.typed);
        const PriorPreview preview = priorPreview(c.est, c.typed);
        EXPECT_EQ(preview, c.preview);
        // The first run is the leading amount, which only the "left" preview has; the whole
        // sentence is in the second run otherwise.
        EXPECT_EQ(preview.runs(), c.runs);
    }
    // Previews compare their numbers as doubles, so two with a NaN estimate differ although both
    // read "0m".
    EXPECT_NE(priorPreview(kNaN, ""), priorPreview(kNaN, ""));
    EXPECT_EQ(priorPreview(kNaN, "").runs().text, "Estimated 0m of work. Anything you've already done comes off that.");
}

}  // namespace
}  // namespace morvane::StudyPlans
