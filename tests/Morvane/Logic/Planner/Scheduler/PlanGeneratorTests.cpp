/*
 * Feeds small planner documents to PlanScheduler and compares the results, often as whole JSON
 * text, so member order counts as well as values. The clock stands at Monday 3 March 2025, 08:00
 * in New York, so a window from 00:00 to 02:00 has already passed today and Tuesday is the first
 * day with room. Starts and ends are minutes after midnight. Several tests go through plan(),
 * while the short-session tests build sessions and days by hand and run two clean-up steps in a
 * fixed order.
 */
#include "Morvane/Logic/Planner/Scheduler/PlanScheduler.h"

#include <string>

#include <gtest/gtest.h>

#include "Morvane/JSON/JSNumber.h"
#include "Morvane/Logic/Planner/Scheduler/ShortSessions.h"
#include "tests/Morvane/Logic/Planner/Scheduler/SchedulerTestDocuments.h"

namespace morvane {
namespace {

using plantest::planDocument;
using testsupport::json;

// The window covers minutes 0 to 120. planDocument repeats it for the seven weekdays, so a day
// holds at most 120 minutes here, less than the 3h daily cap.
const std::string kTwoHours = R"([{"start":"00:00","end":"02:00"}])";

// Builds a new context on each call, because the expected texts count on the first generated id
// being id1. Sharing one context between calls could carry state from one plan into the next.
std::string plan(const PlannerData& data, PlanScheduler::Options options = {}) {
    const auto ctx = plantest::newYorkContext();
    return JSONValue(PlanScheduler::generate(options, data, ctx)).description();
}

// Work due on Wednesday the 5th goes on Tuesday the 4th: Monday's window is over and homework
// isn't put on its due day here.
TEST(PlanGenerator, OneBlockTheDayBeforeTheDueDay) {
    // 13:00 UTC is 08:00 in New York on this date, before daylight saving time starts.
    const char* head = R"({"generatedAt":"2025-03-03T13:00:00.000Z","horizonDays":7,"sessions":[)";
    const struct {
        int minutes;
        std::string sessions;
        std::string stats;
    } cases[] = {
        {60,
         R"({"id":"id1","assignmentId":"a1","classId":"c1","title":"Essay outline","type":"homework",)"
         R"("dayKey":"2025-03-04","start":0,"end":60,"minutes":60}])",
         R"("stats":{"keptCount":0,"totalMins":60,"dayCount":1}})"},
        // 50 at 0 and 45 at 60 on the same day, joined by the final merge.
        {95,
         R"({"id":"id1","assignmentId":"a1","classId":"c1","title":"Essay outline","type":"homework",)"
         R"("dayKey":"2025-03-04","start":0,"end":105,"minutes":95,"sittings":2,"parts":[50,45]}])",
         R"("stats":{"keptCount":0,"totalMins":95,"dayCount":1}})"},
    };
    // 60 minutes stay one block although sessionMax is 50, since a cut at 50 would leave 10, below
    // the sessionMin of 20. 95 is cut into 50 (0 to 50) and 45 (60 to 105) with a 10 minute break
    // between. After the merge the block spans 105 minutes but "minutes" is 95, because the break
    // isn't study time.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.minutes);
        const PlannerData data =
            planDocument(R"([{"start":"00:00","end":"02:00"}])", "{}",
                         R"({"assignments":[{"id":"a1","classId":"c1","title":"Essay outline","type":"homework",)"
                         R"("dueDate":"2025-03-05T23:59","estMinutes":)" +
                             std::to_string(c.minutes) + "}]}");
        EXPECT_EQ(plan(data), head + c.sessions + R"(,"unplaced":[],)" + c.stats);
    }
}

// Both items are due on the 13th, ten days away, while the horizon covers 7 days from the 3rd. The
// plan takes only the part of the work that belongs inside the horizon: 100 * 6 / 10 = 60 minutes
// for the test. The homework gets no session yet, and what is held back for later days isn't
// reported as unplaced.
TEST(PlanGenerator, ChainsBeyondTheHorizonGetTheirShare) {
    const PlannerData data = planDocument(kTwoHours, R"({"testLeadDays":14})", R"({"assignments":[
        {"id":"t","title":"Test","type":"test","dueDate":"2025-03-13T23:59","estMinutes":100},
        {"id":"h","title":"Homework","type":"homework","dueDate":"2025-03-13T23:59","estMinutes":100}]})");
    const JSONValue result = testsupport::json(plan(data));
    double testMinutes = 0;
    // The sum is checked instead of the single sessions, so the test doesn't depend on how the 60
    // minutes are spread over the days. A homework session would fail the id check.
    for (const JSONValue& s : *result["sessions"]->arrayValue()) {
        EXPECT_EQ(JS::toString(s["assignmentId"]), "t");
        testMinutes += JS::toNumber(s["minutes"]);
    }
    EXPECT_EQ(testMinutes, 60);  // 6 of its 10 days lie in the horizon
    EXPECT_EQ(result["unplaced"]->description(), "[]");
}

// An item with "studyFor" goes on its own due date, not the day before, and isn't split. s1 lands
// on the 5th at minute 0. s2 is due on the 20th, past the horizon, and is left out without an
// entry. s3 needs 200 minutes but its day has 120, so it is reported whole with roomLeft 120 and
// dueDays 3 (the 6th minus the 3rd).
TEST(PlanGenerator, StudySessionsArePlacedWholeOnTheirDay) {
    const PlannerData data = planDocument(kTwoHours, "{}", R"({"assignments":[
        {"id":"p","title":"Exam","type":"test","dueDate":"2025-03-07T23:59"},
        {"id":"s1","title":"Review","studyFor":"p","dueDate":"2025-03-05T23:59","estMinutes":45},
        {"id":"s2","title":"Later","studyFor":"p","dueDate":"2025-03-20T23:59","estMinutes":45},
        {"id":"s3","title":"Long","studyFor":"p","dueDate":"2025-03-06T12:00","estMinutes":200}]})");
    const JSONValue result = testsupport::json(plan(data));
    EXPECT_EQ(
        result["sessions"]->description(),
        R"([{"id":"id1","assignmentId":"s1","title":"Review","dayKey":"2025-03-05","start":0,"end":45,"minutes":45}])");
    // ASSERT, not EXPECT, because the next line indexes the array and must not run on an empty
    // one.
    ASSERT_EQ(result["unplaced"]->arrayValue()->size(), 1U);
    const JSONValue& entry = (*result["unplaced"]->arrayValue())[0];
    EXPECT_EQ(JS::toString(entry["assignment"]->operator[]("id")), "s3");
    EXPECT_EQ(entry["minutes"]->description(), "200");
    EXPECT_EQ(entry["code"]->description(), R"("tight")");
    EXPECT_EQ(entry["dueDays"]->description(), "3");
    EXPECT_EQ(entry["roomLeft"]->description(), "120");
    EXPECT_EQ(entry["suggest"]->description(), "null");
}

// The kept 50 minutes count towards the estimate of 95, so 45 remain. The kept session ends at 50,
// the break runs to 60, and the new one takes 60 to 105. The gap equals the break, yet the two
// aren't joined: a session marked manual stays on its own, as the mergeSittings test shows too.
TEST(PlanGenerator, KeptSessionsStayAndTheirDaysComeLast) {
    // Monday's window has passed by 08:05 and Wednesday has none, so only Tuesday, which holds
    // a kept session, is left: the third pass uses it, a break after the kept session.
    PlannerData data = planDocument(kTwoHours, "{}", R"({"assignments":[
        {"id":"a1","title":"Lab","type":"homework","dueDate":"2025-03-06T23:59","estMinutes":95}]})");
    // This is a local copy, so the change reaches the document only through the set() below. Index
    // 3 is Wednesday because the week starts with Sunday at 0.
    JSONValue settings = data.settings();
    settings.mutableMember("studyWindows")->mutableArray()->at(3) = json("[]");
    data.set("settings", settings);
    const JSONValue kept =
        json(R"({"id":"k","assignmentId":"a1","dayKey":"2025-03-04","start":0,"end":50,"minutes":50,"manual":true})");
    // Its assignment isn't in the document, so it must vanish from the plan. It covers the same
    // time as the kept session and would also spoil keptCount and totalMins if it stayed.
    const JSONValue orphan =
        json(R"({"id":"o","assignmentId":"gone","dayKey":"2025-03-04","start":0,"end":50,"minutes":50})");
    // The text taken before and after the call shows that generate() leaves the document as it
    // was, even with kept sessions passed in.
    const std::string before = testsupport::documentText(data);
    EXPECT_EQ(
        plan(data, {{kept, orphan}, std::nullopt, std::nullopt}),
        R"({"generatedAt":"2025-03-03T13:00:00.000Z","horizonDays":7,"sessions":[)"
        R"({"id":"k","assignmentId":"a1","dayKey":"2025-03-04","start":0,"end":50,"minutes":50,"manual":true},)"
        R"({"id":"id1","assignmentId":"a1","title":"Lab","type":"homework","dayKey":"2025-03-04","start":60,"end":105,"minutes":45}],)"
        R"("unplaced":[],"stats":{"keptCount":1,"totalMins":95,"dayCount":1}})");
    EXPECT_EQ(testsupport::documentText(data), before);
}

// A nonzero option wins over the settings and is held between 1 and 14: 30 becomes 14 and -3
// becomes 1. Zero counts as not given, so an option of 0 falls back to the setting, and a setting
// of 0 or "abc" falls back to 7. Numeric text is converted ("3" gives 3) and fractions are kept,
// as 7.5 shows.
TEST(PlanGenerator, HorizonFromOptionsThenSettings) {
    const struct {
        std::optional<double> option;
        const char* planning;
        double horizon;
    } cases[] = {
        {30, "{}", 14},
        {-3, "{}", 1},
        {0, R"({"horizonDays":5})", 5},
        {std::nullopt, R"({"horizonDays":5})", 5},
        {std::nullopt, R"({"horizonDays":0})", 7},
        {std::nullopt, R"({"horizonDays":"abc"})", 7},
        {7.5, "{}", 7.5},
        {std::nullopt, R"({"horizonDays":"3"})", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.planning);
        const PlannerData data = planDocument(kTwoHours, c.planning);
        const auto ctx = plantest::newYorkContext();
        const JSONObject result = PlanScheduler::generate({{}, std::nullopt, c.option}, data, ctx);
        EXPECT_EQ(JS::toNumber(result["horizonDays"]), c.horizon);
    }
}

// The code depends on which days an item could have used. "tomorrow" is due on the 4th, so today
// was its one day and it gets "today" with dueDays 1. "study" may use the 4th itself, which the
// commitment fills from 0 to 120, so it gets "windows". The quiz x has a study session pointing at
// it and gets no entry of its own.
TEST(PlanGenerator, ReasonsForWorkThatDidNotFit) {
    // No free time today; Tuesday is full of commitments.
    const PlannerData data = planDocument(kTwoHours, "{}", R"({
        "commitments":[{"days":[2],"start":"00:00","end":"02:00"}],
        "assignments":[
          {"id":"past","title":"P","type":"homework","dueDate":"2025-03-01T23:59","estMinutes":30},
          {"id":"today","title":"T","type":"homework","dueDate":"2025-03-03T23:59","estMinutes":30},
          {"id":"tomorrow","title":"M","type":"homework","dueDate":"2025-03-04T23:59","estMinutes":30},
          {"id":"study","title":"S","studyFor":"x","dueDate":"2025-03-04T23:59","estMinutes":30},
          {"id":"x","title":"X","type":"quiz","dueDate":"2025-03-05T23:59","estMinutes":30}]})");
    const JSONValue result = testsupport::json(plan(data));
    std::string codes;
    // Joining id, code and dueDays into one string checks the order of the entries too. Each part
    // ends with a space, hence the one at the end of the expected text.
    for (const JSONValue& e : *result["unplaced"]->arrayValue()) {
        codes += JS::toString((*e["assignment"])["id"]) + ":" + JS::toString(e["code"]) + ":" +
                 JS::toString(e["dueDays"]) + " ";
    }
    EXPECT_EQ(codes, "past:past:-2 today:today:0 tomorrow:today:1 study:windows:1 ");

    // The entries are written by hand to reach wordings the plan above doesn't produce. "past" and
    // "today" change their wording with dueDays: -1 reads "yesterday" and -3 reads "3 days ago". A
    // code that isn't a known string, or an entry that is null, gets the same sentence as "tight".
    // The 3h and 20m are the values in force when the planning settings are empty.
    const struct {
        const char* entry;
        const char* sentence;
    } sentences[] = {
        {R"({"code":"past","dueDays":-3})",
         "it was due 3 days ago, so today is the only day left for it, and today's study time is over."},
        {R"({"code":"past","dueDays":-1})",
         "it was due yesterday, so today is the only day left for it, and today's study time is over."},
        {R"({"code":"today","dueDays":0})", "it's due today, and today's study time is over."},
        {R"({"code":"today","dueDays":1})",
         "it's tomorrow, so today was the only day to study, and today's study time is over."},
        {R"({"code":"cap"})", "every day before it is already at your 3h daily cap."},
        {R"({"code":"windows"})",
         "the days before it are full. What's left is either over your 3h daily cap or in gaps shorter than 20m."},
        {R"({"code":"fragment"})", "the leftover was too short for its own session."},
        {R"({"code":"tight"})", "there wasn't enough room before it's due."},
        {R"({"code":7})", "there wasn't enough room before it's due."},
        {"null", "there wasn't enough room before it's due."},
    };
    for (const auto& s : sentences) {
        EXPECT_EQ(PlanScheduler::unplacedReason(json(s.entry), data), s.sentence);
    }
}

// An item counts as crammed when it is unplaced or has a session of more than one sitting. The
// essay qualifies both ways but is listed once, and homework is left out though it also qualifies
// both ways. The quiz gets in through "2", read as a number, while its session with one sitting
// wouldn't be enough. An id without an assignment is skipped.
TEST(PlanGenerator, CrammedItemsOnceAndNeverHomework) {
    PlannerData data;
    data.set("assignments",
             json(R"([{"id":"e","type":"essay"},{"id":"h","type":"homework"},{"id":"q","type":"quiz"}])"));
    const JSONValue plan =
        json(R"({"unplaced":[{"assignment":{"id":"e","type":"essay"}},{"assignment":{"id":"h","type":"homework"}}],
        "sessions":[{"assignmentId":"e","sittings":2},{"assignmentId":"h","sittings":3},{"assignmentId":"q","sittings":"2"},
                    {"assignmentId":"q","sittings":1},{"assignmentId":"gone","sittings":2}]})");
    EXPECT_EQ(JSONValue(PlanScheduler::crammedItems(*plan.objectValue(), data)).description(),
              R"([{"id":"e","type":"essay"},{"id":"q","type":"quiz"}])");
    EXPECT_TRUE(PlanScheduler::crammedItems(JSONObject(), data).empty());
}

// Rounds to the nearest 5 with halves going up: 7 gives 5, 7.5 gives 10, 62.5 gives 65. A positive
// value doesn't fall to 0, so 2 gives 5. Zero, negative and NaN input give 0.
TEST(PlanGenerator, RoundStep) {
    const struct {
        double in, out;
    } cases[] = {{0, 0}, {-5, 0}, {2, 5}, {7, 5}, {7.5, 10}, {12.4, 10}, {NAN, 0}, {62.5, 65}};
    for (const auto& c : cases) EXPECT_EQ(PlanScheduler::roundStep(c.in), c.out) << c.in;
}

// ---- Short-session clean-up on a hand-made state ----

struct CleanUp {
    // The three members are changed in place by the clean-up, so one state serves for a single
    // run.
    JSONValue::Array sessions;
    std::vector<PlanScheduler::Day> days;
    JSONValue::Array unplaced;
};

// The same blocks fill both block lists, so the time of sessions already placed isn't cut out of
// them. The minutes of those sessions must be passed in "used" by hand.
PlanScheduler::Day day(const char* key, std::vector<PlanBlock> freeOrig, double used, double cap = 180) {
    return {0, key, freeOrig, freeOrig, used, cap};
}

// Returns the sessions, the unplaced list and then the used minutes of each day, so a move of
// minutes between days shows up even when the sessions look right.
std::string runCleanUp(CleanUp& state) {
    const PlannerData data;
    const PlanConfig config(data);  // sessionMin 20, sessionMax 50, breakMins 10
    const std::vector<PlanScheduler::Item> items = {{json(R"({"id":"a1","type":"essay"})"), "a1", 0, 0}};
    // Absorbing has to come first. Dropping first would turn a short session into an unplaced
    // entry although an earlier or later session still had room for it.
    PlanScheduler::absorbShortSessions(state.sessions, state.days, config);
    PlanScheduler::dropFragments(state.sessions, state.days, items, state.unplaced, config);
    std::string used;
    for (const auto& d : state.days) used += " " + jsNumberString(d.used);
    return JSONValue(state.sessions).description() + " " + JSONValue(state.unplaced).description() + used;
}

// The 15 minute session is under the minimum of 20, so it should extend the 50 minute one to 0 to
// 65. That fails when the window ends at 60, when the next session starts at 70 (65 plus a break
// of 10 is 75), or when the day's cap is 60. A short session that can't be absorbed stays if it is
// the assignment's latest. Otherwise its minutes go to the unplaced list, added to an existing
// entry (30 + 15 = 45) whose code stays as it was.
TEST(ShortSessions, AbsorbedWhereWindowNextSessionAndCapAllow) {
    const JSONValue fifty = json(R"({"id":"t","assignmentId":"a1","dayKey":"D1","start":0,"end":50,"minutes":50})");
    const JSONValue fifteen = json(R"({"id":"s","assignmentId":"a1","dayKey":"D2","start":0,"end":15,"minutes":15})");
    const JSONValue earlier = json(R"({"id":"s","assignmentId":"a1","dayKey":"D0","start":0,"end":15,"minutes":15})");
    const JSONValue other = json(R"({"id":"o","assignmentId":"b","dayKey":"D1","start":70,"end":100,"minutes":30})");
    const struct {
        const char* name;
        CleanUp state;
        const char* result;
    } cases[] = {
        {"absorbed",
         {{fifty, fifteen}, {day("D1", {{0, 120, {}}}, 50), day("D2", {{0, 120, {}}}, 15)}, {}},
         R"([{"id":"t","assignmentId":"a1","dayKey":"D1","start":0,"end":65,"minutes":65}] [] 65 0)"},
        {"window too short, latest stays",
         {{fifty, fifteen}, {day("D1", {{0, 60, {}}}, 50), day("D2", {{0, 120, {}}}, 15)}, {}},
         R"([{"id":"t","assignmentId":"a1","dayKey":"D1","start":0,"end":50,"minutes":50},)"
         R"({"id":"s","assignmentId":"a1","dayKey":"D2","start":0,"end":15,"minutes":15}] [] 50 15)"},
        {"next session a break away",
         {{fifty, other, fifteen}, {day("D1", {{0, 120, {}}}, 80), day("D2", {{0, 120, {}}}, 15)}, {}},
         R"([{"id":"t","assignmentId":"a1","dayKey":"D1","start":0,"end":50,"minutes":50},)"
         R"({"id":"o","assignmentId":"b","dayKey":"D1","start":70,"end":100,"minutes":30},)"
         R"({"id":"s","assignmentId":"a1","dayKey":"D2","start":0,"end":15,"minutes":15}] [] 80 15)"},
        {"cap of the other day",
         {{fifty, fifteen}, {day("D1", {{0, 120, {}}}, 50, 60), day("D2", {{0, 120, {}}}, 15)}, {}},
         R"([{"id":"t","assignmentId":"a1","dayKey":"D1","start":0,"end":50,"minutes":50},)"
         R"({"id":"s","assignmentId":"a1","dayKey":"D2","start":0,"end":15,"minutes":15}] [] 50 15)"},
        {"earlier short one dropped",
         {{fifty, earlier}, {day("D0", {{0, 120, {}}}, 15), day("D1", {{0, 50, {}}}, 50)}, {}},
         R"([{"id":"t","assignmentId":"a1","dayKey":"D1","start":0,"end":50,"minutes":50}] )"
         R"([{"assignment":{"id":"a1","type":"essay"},"minutes":15,"code":"fragment","suggest":null}] 0 50)"},
        {"added to an existing entry",
         {{fifty, earlier},
          {day("D0", {{0, 120, {}}}, 15), day("D1", {{0, 50, {}}}, 50)},
          {json(R"({"assignment":{"id":"a1"},"minutes":30,"code":"tight"})")}},
         R"([{"id":"t","assignmentId":"a1","dayKey":"D1","start":0,"end":50,"minutes":50}] )"
         R"([{"assignment":{"id":"a1"},"minutes":45,"code":"tight"}] 0 50)"},
    };
    // Copies each case because runCleanUp changes the state it is given and the table is const.
    for (auto c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(runCleanUp(c.state), c.result);
    }
}

}  // namespace
}  // namespace morvane
