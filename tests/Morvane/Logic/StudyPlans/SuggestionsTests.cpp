/*
 * Checks the suggested study sessions, the offer to make them, the texts that explain them, and
 * what accepting and undoing do to the planner document. Suggestions are computed from a parent,
 * the planner data and a context with a fixed clock and zone, then compared with worked rows, a
 * committed fixture and live node output. The acceptance tests go on from there: accepting writes
 * the suggested sessions as records and says what to do with the plan, undo removes them by id,
 * and the last test hands the made ids to the live planner and checks that existing sessions stay
 * where they were.
 */
#include "Morvane/Logic/StudyPlans/Suggestions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Morvane/JSON/JSNumber.h"
#include "Morvane/JSON/JSONParser.h"
#include "Morvane/Logic/Planner/Live/PlanLive.h"
#include "Morvane/Logic/StudyPlans/Acceptance.h"
#include "Morvane/Logic/StudyPlans/Explanations.h"
#include "tests/Morvane/Logic/StudyPlans/StudyPlanGoldens.h"
#include "tests/support/fixtures/DocumentText.h"
#include "tests/support/fixtures/TestContext.h"
#include "tests/support/fixtures/TestData.h"
#include "tests/support/fixtures/TestPaths.h"

namespace morvane::StudyPlans {
namespace {

using testsupport::json;

// Wednesday 6 May 2026, 10:00 in New York.
constexpr double kNow = 1778076000000;

std::string golden(std::string_view name) {
    return testsupport::studyPlanGolden(name);
}

// Writes suggestions as one line of text, with date, title and minutes each time, so that a whole
// list compares at once. No suggestions give an empty text.
std::string render(const std::vector<Suggestion>& suggestions) {
    std::string out;
    for (const Suggestion& s : suggestions) out += s.date + " " + s.title + " " + jsNumberString(s.minutes) + "; ";
    return out;
}

TEST(StudyPlanSuggestions, WorkedCases) {
    const testsupport::TestContext context(kNow, "America/New_York");
    // The rows share one clock and an empty document, so the results depend on the parent alone.
    // They cover due dates far off, near, today, past, unreadable and absent, and parents that are
    // not records.
    const struct {
        const char* parent;
        // The work left is split into sessions whose length is rounded up to a multiple of 5, the
        // last taking the rest: 400 minutes over the three days before 9 May give 135, 135 and
        // 130. An estimate of 20 still gives two sessions of 15, and without an estimate the total
        // is 120. When the due day lies ahead the last session falls on the day before it at the
        // latest, and an overdue parent gets today.
        const char* suggestions;
        // The offer does not depend on there being suggestions: the parent whose 60 minutes are
        // done and the ones without a readable due date are offered a plan though their list is
        // empty. Homework, work done in class, a parent that is itself a session, and due dates
        // that are past or too close are not.
        bool offer;
        // In the rows with a readable due date this is four days before it, but not earlier than
        // today: 16 May gives 12 May, and 9 May gives 6 May. Without a readable date it is today.
        const char* date;  // suggestSessionDate
    } cases[] = {
        {R"({"id":"p","type":"test","dueDate":"2026-05-16T23:59:00","estMinutes":180})",
         "2026-05-09 Review notes 45; 2026-05-11 Practice problems 45; 2026-05-13 Weak spots 45; "
         "2026-05-15 Final review 45; ",
         true, "2026-05-12"},
        {R"({"id":"p","type":"test","dueDate":"2026-05-07T08:00:00","estMinutes":60})",
         "2026-05-06 Review notes 30; 2026-05-06 Practice problems 30; ", false, "2026-05-06"},
        {R"({"id":"p","type":"test","dueDate":"2026-05-06T23:59:00","estMinutes":60})",
         "2026-05-06 Review notes 30; 2026-05-06 Practice problems 30; ", false, "2026-05-06"},
        {R"({"id":"p","type":"essay","dueDate":"2026-05-01T23:59:00","estMinutes":100})",
         "2026-05-06 Outline 50; 2026-05-06 First draft 50; ", false, "2026-05-06"},
        {R"({"id":"p","type":"test","dueDate":"2026-05-16T23:59:00","estMinutes":20})",
         "2026-05-10 Review notes 15; 2026-05-15 Practice problems 15; ", true, "2026-05-12"},
        {R"({"id":"p","type":"project","dueDate":"2026-05-09T12:00:00","estMinutes":400})",
         "2026-05-06 Outline & plan 135; 2026-05-07 First pass 135; 2026-05-08 Build it out 130; ", true, "2026-05-06"},
        {R"({"id":"p","type":"quiz","dueDate":"2026-05-14T23:59:00","estMinutes":300})",
         "2026-05-09 Review notes 60; 2026-05-10 Practice problems 60; 2026-05-11 Final review 60; "
         "2026-05-12 Final review 60; 2026-05-13 Final review 60; ",
         true, "2026-05-10"},
        {R"({"id":"p","type":"homework","dueDate":"2026-05-16T23:59:00","estMinutes":90})",
         "2026-05-10 Review notes 45; 2026-05-15 Practice problems 45; ", false, "2026-05-12"},
        {R"({"id":"p","type":"test","dueDate":"2026-05-16T23:59:00","estMinutes":60,"doneMinutes":60})", "", true,
         "2026-05-12"},
        {R"({"id":"p","type":"test","dueDate":"2026-05-08T23:59:00","estMinutes":60})",
         "2026-05-06 Review notes 30; 2026-05-07 Practice problems 30; ", true, "2026-05-06"},
        {R"({"id":"p","type":"test","dueDate":"2026-05-16T23:59:00","estMinutes":60,"inClass":true})", "", false,
         "2026-05-12"},
        {R"({"id":"p","type":"test","dueDate":"later","estMinutes":60})", "", true, "2026-05-06"},
        {R"({"id":"p","type":"test","estMinutes":60})", "", true, "2026-05-06"},
        {R"({"id":"p","type":"test","dueDate":"2026-05-16T23:59:00","studyFor":"x"})",
         "2026-05-09 Review notes 40; 2026-05-12 Practice problems 40; 2026-05-15 Weak spots 40; ", false,
         "2026-05-12"},
        {R"("a text parent")", "", false, "2026-05-06"},
        {R"(null)", "", false, "2026-05-06"},
    };
    const PlannerData data;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.parent);
        const JSONValue parent = json(c.parent);
        EXPECT_EQ(render(suggestStudySessions(parent, data, context)), c.suggestions);
        EXPECT_EQ(shouldOffer(parent, data, context), c.offer);
        EXPECT_EQ(suggestSessionDate(parent, data, context), c.date);
    }
    // An absent parent behaves like the null one in the table.
    EXPECT_TRUE(suggestStudySessions(std::nullopt, data, context).empty());
    EXPECT_FALSE(shouldOffer(std::nullopt, data, context));
}

TEST(StudyPlanSuggestions, OfferNeedsTheFeatureAndNoSessions) {
    const testsupport::TestContext context(kNow, "America/New_York");
    PlannerData data;
    const JSONValue parent = json(R"({"id":"p","type":"test","dueDate":"2026-05-16T23:59:00"})");
    data.set("assignments", JSONValue::Array{parent});
    EXPECT_TRUE(shouldOffer(parent, data, context));
    // Only the value false turns the feature off. The 0 below leaves it on, although JavaScript
    // would treat it as false in a condition.
    data.set("settings", json(R"({"features":{"autoStudyPlan":false}})"));
    EXPECT_FALSE(shouldOffer(parent, data, context));
    data.set("settings", json(R"({"features":{"autoStudyPlan":0}})"));
    EXPECT_TRUE(shouldOffer(parent, data, context));
    // The feature is still on here, so it is the existing session "s" that ends the offer.
    data.set("assignments", json(R"([{"id":"p"},{"id":"s","studyFor":"p","dueDate":"2026-05-09T23:59:00"}])"));
    EXPECT_FALSE(shouldOffer(parent, data, context));
    // With a session present, the next date is the day after it: 9 May gives 10 May.
    EXPECT_EQ(suggestSessionDate(parent, data, context), "2026-05-10");
    data.set("assignments", json(R"([{"id":"s","studyFor":"p","dueDate":"2026-05-16T23:59:00"}])"));
    // The day after would be 17 May, past the due date, so the result is held at the due day.
    EXPECT_EQ(suggestSessionDate(parent, data, context), "2026-05-16");
    data.set("assignments", json(R"([{"id":"s","studyFor":"p","dueDate":"2026-05-01T23:59:00"}])"));
    // The day after 1 May is already over, so the result is moved up to today.
    EXPECT_EQ(suggestSessionDate(parent, data, context), "2026-05-06");
    data.set("assignments", json(R"([{"id":"s","studyFor":"p"}])"));
    // A session without a due date leads to a date that cannot be computed, and its parts are
    // written out as NaN, as JavaScript would.
    EXPECT_EQ(suggestSessionDate(parent, data, context), "NaN-NaN-NaN");
    // Own sessions done in the plan come off the work left.
    data.set("assignments", JSONValue::Array{parent});
    // 120 minutes less the 100 done leave 20, which gives two sessions of 15 as in the worked row
    // with an estimate of 20.
    data.set("plan", json(R"({"sessions":[{"assignmentId":"p","done":true,"minutes":100}]})"));
    EXPECT_EQ(render(suggestStudySessions(json(R"({"id":"p","type":"test","dueDate":"2026-05-16T23:59:00",
                                                   "estMinutes":120})"),
                                          data, context)),
              "2026-05-10 Review notes 15; 2026-05-15 Practice problems 15; ");
}

TEST(StudyPlanSuggestions, TwoDaysAcrossTheSpringChangeAreLessThanTwo) {
    // Saturday 7 March 2026, noon in New York; the clocks go forward that night.
    const testsupport::TestContext context(1772902800000, "America/New_York");
    // Noon on Saturday is 17:00 UTC and 10:00 on Monday, in daylight time, is 14:00 UTC, so 45
    // hours lie between them.
    const JSONValue parent = json(R"({"id":"p","type":"test","dueDate":"2026-03-09T10:00:00","estMinutes":90})");
    EXPECT_FALSE(shouldOffer(parent, PlannerData(), context));
}

// Runs the three functions on each recorded case and compares all their answers. A case brings its
// own clock and zone, so a new context is made for every one, and the document stays empty so that
// only the parent matters.
void checkAgainst(const JSONValue& cases) {
    for (const JSONValue& c : *cases.arrayValue()) {
        SCOPED_TRACE(c.description());
        const testsupport::TestContext context(*c["now"]->numberValue(), *c["zone"]->stringValue());
        const JSONValue& parent = *c["parent"];
        const PlannerData data;
        std::string expected;
        for (const JSONValue& s : *c["suggestions"]->arrayValue()) {
            const JSONValue::Array& row = *s.arrayValue();
            // Must have the same shape as the text from render, down to the closing "; ", since
            // the two are compared as text.
            expected += *row[0].stringValue() + " " + *row[1].stringValue() + " " +
                        jsNumberString(*row[2].numberValue()) + "; ";
        }
        EXPECT_EQ(render(suggestStudySessions(parent, data, context)), expected);
        EXPECT_EQ(shouldOffer(parent, data, context), *c["offer"]->boolValue());
        EXPECT_EQ(suggestSessionDate(parent, data, context), *c["date"]->stringValue());
    }
}

TEST(StudyPlanSuggestions, DaylightSavingAgainstCommittedFixture) {
    const std::string text = testsupport::readFile(testsupport::fixture("studyplans/suggestions.json"));
    ASSERT_FALSE(text.empty()) << "tests/fixtures/studyplans/suggestions.json is missing";
    checkAgainst(JSONParser::parse(text));
}

TEST(StudyPlanSuggestions, DaylightSavingAgainstLiveNode) {
    if (!testsupport::haveNode()) GTEST_SKIP() << "node is not installed";
    // No TZ is set for the command, because each case names the zone it was computed in.
    const auto output = testsupport::runCommand("node " + testsupport::toolsDir() + "/suggestions_oracle.js 1029");
    ASSERT_TRUE(output);
    checkAgainst(JSONParser::parse(*output));
}

TEST(StudyPlanExplanations, TitlesAndReasons) {
    PlannerData data;
    const JSONValue test = json(R"({"title":"Tom & Jerry's <b>best</b>","type":"test","estMinutes":180})");
    const JSONValue project = json(R"({"title":"Bridge \"model\"","type":"project","estMinutes":90})");
    const struct {
        // A reference, so the parents above must outlive the table.
        const JSONValue& parent;
        std::int64_t count;
        const char* added;
        const char* scheduled;
    } cases[] = {{test, 0, "0 study sessions added", "0 study sessions added and scheduled"},
                 {test, 1, "1 study session added", "1 study session added and scheduled"},
                 {test, 3, "3 study sessions added", "3 study sessions added and scheduled"},
                 {project, 1, "1 step added", "1 step added and scheduled"},
                 {project, 3, "3 steps added", "3 steps added and scheduled"}};
    for (const auto& c : cases) {
        EXPECT_EQ(addedExplanation(c.parent, c.count, data).title, c.added);
        // The number of placed sittings and the due date belong to the reason; the title uses the
        // session count alone.
        EXPECT_EQ(scheduledExplanation(c.parent, c.count, 2, "Fri, May 8", data).title, c.scheduled);
    }
    // The parent's title is escaped because the reason is HTML. The apostrophe is left as it is,
    // and the 180 minutes are written as "3h".
    EXPECT_EQ(addedExplanation(test, 3, data).reason,
              "Estimated 3h for Tom &amp; Jerry's &lt;b&gt;best&lt;/b&gt;, split across the days before it's due.");
    // The reason gives the 2 sittings that were placed, not the 3 that were made.
    EXPECT_EQ(scheduledExplanation(project, 3, 2, "<i>Fri</i>", data).reason,
              "Bridge &quot;model&quot; is due <i>Fri</i>. Its estimated 1h 30m was split across the days before then, "
              "and 2 of those sittings were placed into your free time around school, commitments, anything on your "
              "calendars and the rest of your plan, which didn't move.");
}

TEST(StudyPlanExplanations, EscapeForHTML) {
    EXPECT_EQ(esc(JSONValue("Tom & Jerry's <b>best</b>")), "Tom &amp; Jerry's &lt;b&gt;best&lt;/b&gt;");
    EXPECT_EQ(esc(JSONValue("\"")), "&quot;");
    // Text that is already escaped is escaped again, so a value must pass through here exactly
    // once.
    EXPECT_EQ(esc(JSONValue("&amp;")), "&amp;amp;");
    EXPECT_EQ(esc(JSONValue(3)), "3");
    // Null and an absent value both become empty text and not the word "null".
    EXPECT_EQ(esc(JSONValue(nullptr)), "");
    EXPECT_EQ(esc(std::nullopt), "");
    // A list is first turned into text as JavaScript does, joined by commas, and escaped after
    // that.
    EXPECT_EQ(esc(json(R"(["<a>",1])")), "&lt;a&gt;,1");
}

}  // namespace
}  // namespace morvane::StudyPlans

namespace morvane::StudyPlans {
namespace {

// An entry goes only if it is a record whose id is a text in the list. So "5" removes the record
// with the id "5" but neither the one with the number 5 nor the bare text "5", and "zz", which
// matches nothing, is ignored. The activity log is not touched.
TEST(StudyPlanAcceptance, UndoRemovesExactlyTheListedTextIds) {
    PlannerData data;
    data.set("assignments",
             testsupport::json(R"([{"id":"p"},{"id":5},{"id":"5"},"5",{"id":"id1","t":1},{"id":"id2"}])"));
    data.set("activity", testsupport::json(R"([{"kind":"planned"}])"));
    undoAccepted({"5", "id1", "zz"}, data);
    EXPECT_EQ(testsupport::keyText(data, "assignments"), R"([{"id":"p"},{"id":5},"5",{"id":"id2"}])");
    EXPECT_EQ(testsupport::keyText(data, "activity"), R"([{"kind":"planned"}])");
    data.set("assignments", "broken");
    // The list is written back even with no ids to remove, so assignments that were not a list
    // become an empty one.
    undoAccepted({}, data);
    EXPECT_EQ(testsupport::keyText(data, "assignments"), "[]");
}

}  // namespace
}  // namespace morvane::StudyPlans

namespace morvane::StudyPlans {
namespace {

// The parent matches the first worked row, so its 180 minutes become four sessions of 45, with the
// ids id1 to id4.
TEST(StudyPlanAcceptance, AcceptedSessionsFollowTheRecordsAndUndoRestoresThem) {
    const testsupport::TestContext context(kNow, "America/New_York");
    PlannerData data;
    data.set("assignments", testsupport::json(R"([{"id":"x","title":"Other"},
        {"id":"p","title":"Unit test","type":"test","classId":"c1","priority":"high",
         "dueDate":"2026-05-16T23:59:00","estMinutes":180}])"));
    const std::string assignmentsBefore = testsupport::keyText(data, "assignments");
    const AcceptOutcome outcome = acceptSuggestedRecords("p", data, context);
    // No plan sessions and no scheduling are reported at this level; the tests of acceptSuggested
    // below cover those two parts.
    EXPECT_EQ(outcome, AcceptOutcome::accepted({{"id1", "id2", "id3", "id4"}, {}, Schedule::none}));
    EXPECT_EQ(testsupport::documentText(data), golden("afterAccepting"));
    undoAccepted({"id1", "id2", "id3", "id4"}, data);
    // Equal text means that accepting changed neither the parent nor the other record, nor their
    // order.
    EXPECT_EQ(testsupport::keyText(data, "assignments"), assignmentsBefore);
    // The log entry written on accepting outlives the undo, still with the count of 4.
    EXPECT_EQ(testsupport::keyText(data, "activity"),
              R"([{"t":"2026-05-06T14:00:00.000Z","kind":"planned","assignmentId":"p","count":4}])");
}

TEST(StudyPlanAcceptance, RefusalsWriteNothing) {
    const testsupport::TestContext context(kNow, "America/New_York");
    PlannerData data;
    // Three reasons for having nothing to suggest: the work is done in class, the 45 minutes done
    // exceed the estimate of 30, or there is no due date.
    data.set("assignments", testsupport::json(R"([
        {"id":"inClass","type":"test","dueDate":"2026-05-16T23:59:00","inClass":true},
        {"id":"covered","type":"test","dueDate":"2026-05-16T23:59:00","estMinutes":30,"doneMinutes":45},
        {"id":"undated","type":"test"}])"));
    const std::string before = testsupport::documentText(data);
    EXPECT_EQ(acceptSuggestedRecords("nope", data, context), AcceptOutcome::noParent());
    for (const char* id : {"inClass", "covered", "undated"}) {
        EXPECT_EQ(acceptSuggestedRecords(id, data, context), AcceptOutcome::nothing()) << id;
    }
    EXPECT_EQ(testsupport::documentText(data), before);
    // A refusal must not use up an id either.
    EXPECT_EQ(context.idsIssued(), 0);
}

}  // namespace
}  // namespace morvane::StudyPlans

namespace morvane::StudyPlans {
namespace {

// The parent of the acceptance tests with a plan holding past, done, foreign and own sessions;
// study windows 08:00-22:00 every day and no buffer.
PlannerData plannedDocument(const char* features) {
    // The features argument is pasted into the settings as it is, so it must be the text of a JSON
    // object.
    PlannerData data;
    std::string week = "[";
    // One list of windows per day of the week, with a comma before each but the first.
    for (int i = 0; i < 7; ++i) week += std::string(i ? "," : "") + R"([{"start":"08:00","end":"22:00"}])";
    data.set("settings", testsupport::json(R"({"studyWindows":)" + week + R"(],"planning":{"bufferMins":0},)" +
                                           R"("features":)" + features + "}"));
    // "x" is done in class, so it gives no suggestions and serves as the refused parent further
    // down.
    data.set("assignments", testsupport::json(R"([{"id":"x","title":"Other","type":"homework","inClass":true,
        "dueDate":"2026-05-20T23:59:00","estMinutes":60},
        {"id":"p","title":"Unit test","type":"test","dueDate":"2026-05-16T23:59:00","estMinutes":180}])"));
    // Start and end are minutes since midnight, so 600 is 10:00 and 1020 is 17:00. With the clock
    // at 10:00 on 6 May, "past" lies on the day before and "own1" is still to come on the same
    // day.
    data.set("plan", testsupport::json(R"({"generatedAt":"2026-05-05T12:00:00.000Z","horizonDays":14,"sessions":[
        {"id":"past","assignmentId":"p","dayKey":"2026-05-05","start":600,"end":660,"minutes":60},
        {"id":"own1","assignmentId":"p","dayKey":"2026-05-06","start":1020,"end":1080,"minutes":60},
        {"id":"done","assignmentId":"p","dayKey":"2026-05-07","start":600,"end":660,"minutes":60,"done":true},
        {"id":"foreign","assignmentId":"x","dayKey":"2026-05-07","start":600,"end":660,"minutes":60},
        {"id":"own2","assignmentId":"p","dayKey":"2026-05-08","start":900,"end":960,"minutes":60}],
        "unplaced":[],"stats":{"keptCount":0,"totalMins":300,"dayCount":4}})"));
    return data;
}

// Runs the same acceptance under three settings. With a plan and no setting the new sessions are
// to be fitted in, without a plan one is to be started, and with autoSchedule off nothing is
// scheduled.
TEST(StudyPlanAcceptance, OwnSessionsAndWhatToDoWithThePlan) {
    const struct {
        const char* features;
        bool withPlan;
        Schedule schedule;
    } cases[] = {{R"({})", true, Schedule::fitNew},
                 {R"({"autoSchedule":true})", false, Schedule::startPlan},
                 {R"({"autoSchedule":false})", true, Schedule::none}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.features);
        const testsupport::TestContext context(kNow, "America/New_York");
        PlannerData data = plannedDocument(c.features);
        if (!c.withPlan) data.set("plan", nullptr);
        // Reported as own are the parent's plan sessions that are still open: "past" is over,
        // "done" is finished and "foreign" belongs to "x". The list is filled even when
        // autoSchedule is off.
        const std::vector<std::string> own =
            c.withPlan ? std::vector<std::string>{"own1", "own2"} : std::vector<std::string>{};
        const AcceptOutcome outcome = acceptSuggested("p", data, context);
        const auto* accepted = std::get_if<Accepted>(&outcome.value);
        // The outcome holds one of several alternatives, and the pointer is null unless it is the
        // accepted one, so the test stops here before using it.
        ASSERT_TRUE(accepted);
        // The done plan session takes 60 of the 180 minutes: three sessions instead of four.
        const std::vector<std::string> made = c.withPlan ? std::vector<std::string>{"id1", "id2", "id3"}
                                                         : std::vector<std::string>{"id1", "id2", "id3", "id4"};
        EXPECT_EQ(accepted->madeIds, made);
        EXPECT_EQ(accepted->own, own);
        EXPECT_EQ(accepted->schedule, c.schedule);
    }
    const testsupport::TestContext context(kNow, "America/New_York");
    PlannerData data = plannedDocument("{}");
    const std::string before = testsupport::documentText(data);
    EXPECT_EQ(acceptSuggested("nope", data, context), AcceptOutcome::noParent());
    // "x" exists, so the answer is that there is nothing to add, and not that the parent is
    // missing.
    EXPECT_EQ(acceptSuggested("x", data, context), AcceptOutcome::nothing());
    EXPECT_EQ(testsupport::documentText(data), before);
}

// Goes the whole way from accepting to placing: the made ids are passed to fitNew, and the plan is
// then compared with a copy taken before. New sittings may not overlap open ones, and the old
// records must be found again unchanged.
TEST(StudyPlanAcceptance, FittingTheMadeSessionsKeepsThePlanAsItWas) {
    const testsupport::TestContext context(kNow, "America/New_York");
    PlannerData data = plannedDocument("{}");
    // A copy, not a reference, since fitting writes the new sittings into the same document.
    const JSONValue::Array kept = *data["plan"]->operator[]("sessions")->arrayValue();
    const AcceptOutcome outcome = acceptSuggested("p", data, context);
    const auto* accepted = std::get_if<Accepted>(&outcome.value);
    ASSERT_TRUE(accepted);
    ASSERT_EQ(accepted->schedule, Schedule::fitNew);
    const auto fit = PlanLive::fitNew(accepted->madeIds, false, {}, data, context);
    ASSERT_TRUE(fit);
    // Without at least one placed sitting the loop below would check nothing and still pass.
    ASSERT_FALSE(fit->added.empty());
    for (const JSONValue& added : fit->added) {
        SCOPED_TRACE(added.description());
        // Only the sessions just made may be placed; nothing may be added for "x" or for "p"
        // itself.
        EXPECT_NE(std::ranges::find(accepted->madeIds, JS::toString(added["assignmentId"])), accepted->madeIds.end());
        for (const JSONValue& old : kept) {
            // Times can only collide on the same day, and the time of a finished session may be
            // used again.
            if (JS::toString(old["dayKey"]) != JS::toString(added["dayKey"]) || JS::truthy(old["done"])) continue;
            // Both comparisons are strict, so sittings may touch: against an old one from 900 to
            // 960, a new one starting at 960 does not overlap, while one starting at 950 does.
            const bool overlaps = JS::toNumber(added["start"]) < JS::toNumber(old["end"]) &&
                                  JS::toNumber(old["start"]) < JS::toNumber(added["end"]);
            EXPECT_FALSE(overlaps) << old.description();
        }
    }
    // The kept sessions are still there, unmoved.
    const JSONValue::Array after = *data["plan"]->operator[]("sessions")->arrayValue();
    // Looks for the whole record, so a changed time or any other changed field would fail as well
    // as a removal.
    for (const JSONValue& old : kept) EXPECT_NE(std::ranges::find(after, old), after.end()) << old.description();
}

}  // namespace
}  // namespace morvane::StudyPlans
