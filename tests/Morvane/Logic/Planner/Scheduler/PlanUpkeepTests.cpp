/*
 * Checks the operations that work on a finished plan: sorting and totals, finding a free slot,
 * joining sittings, their labels, and carrying done sessions into a new plan. Plans go in as JSON
 * text and mostly come back as JSON text, so odd input such as missing members, numbers as text or
 * bare numbers in the session list can be followed to the output. The expected values follow
 * JavaScript rules for adding and comparing. Normalizing builds on the join: it sorts and recounts
 * a plan only when something was joined.
 */
#include <string>

#include <gtest/gtest.h>

#include "Morvane/Logic/Planner/PlanSupport/PlanData.h"
#include "Morvane/Logic/Planner/Scheduler/PlanScheduler.h"
#include "tests/Morvane/Logic/Planner/Scheduler/SchedulerTestDocuments.h"

namespace morvane {
namespace {

using testsupport::json;

// Works on a copy of the parsed plan, which both functions change in place. The flag picks
// resortOrSort, which differs from resort in what it does when the plan has no usable stats.
std::string resorted(const char* planText, bool orSort = false) {
    JSONObject plan = *json(planText).objectValue();
    orSort ? PlanScheduler::resortOrSort(plan) : PlanScheduler::resort(plan);
    return JSONValue(plan).description();
}

// Totals add as JavaScript does: 25 + "30" + 5 becomes the text "25305", and a missing "minutes"
// makes the sum NaN, written as null. Days are told apart by their text, and sessions without a
// dayKey share one extra day, so "a", "b" and the bare 7 give dayCount 3. Other members of the
// plan and of stats survive, while stats that are an array are replaced by an object.
TEST(PlanUpkeep, ResortTotalsAsThePageAddsThem) {
    const struct {
        const char* plan;
        const char* result;
    } cases[] = {
        {"{}", R"({"sessions":[],"stats":{"totalMins":0,"dayCount":0}})"},
        {R"({"stats":{"keptCount":2},"x":1,"sessions":[{"dayKey":"2025-10-02","start":600,"minutes":30},{"dayKey":"2025-9-30","start":0,"minutes":45}]})",
         R"({"stats":{"keptCount":2,"totalMins":75,"dayCount":2},"x":1,"sessions":[{"dayKey":"2025-10-02","start":600,"minutes":30},{"dayKey":"2025-9-30","start":0,"minutes":45}]})"},
        {R"({"sessions":[{"dayKey":"a","minutes":25},{"dayKey":"a","minutes":"30"},{"minutes":5}]})",
         R"({"sessions":[{"dayKey":"a","minutes":25},{"dayKey":"a","minutes":"30"},{"minutes":5}],"stats":{"totalMins":"25305","dayCount":2}})"},
        {R"({"sessions":[{"dayKey":"a","minutes":25},{"dayKey":"b"},7],"stats":[]})",
         R"({"sessions":[{"dayKey":"a","minutes":25},{"dayKey":"b"},7],"stats":{"totalMins":null,"dayCount":3}})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.plan);
        EXPECT_EQ(resorted(c.plan), c.result);
    }
    // Without stats, resortOrSort sorts by day and adds no totals. Stats of 0 count as missing and
    // stay untouched.
    EXPECT_EQ(resorted(R"({"sessions":[{"dayKey":"b","start":5},{"dayKey":"a","start":9}]})", true),
              R"({"sessions":[{"dayKey":"a","start":9},{"dayKey":"b","start":5}]})");
    EXPECT_EQ(resorted(R"({"sessions":[],"stats":0})", true), R"({"sessions":[],"stats":0})");
}

// The window is 480 to 720 and the break 10. On the 4th, m ends at 540 and n starts at 600, so the
// gap between them offers 550 to 590: 40 minutes fit and 50 don't. After n the first start is 660,
// where 50 end at 710 but 61 would end at 721, so there is no slot. Session x would block the gap,
// but its day is written "2025-3-4" and days are compared as text.
TEST(PlanUpkeep, SlotOnKeepsABreakAndNeverBeforeNowToday) {
    PlannerData data = plantest::planDocument(R"([{"start":"08:00","end":"12:00"}])", R"({"bufferMins":0})");
    const auto ctx = plantest::newYorkContext();  // Monday 08:00
    const JSONValue::Array sessions = {
        json(R"({"id":"m","dayKey":"2025-03-04","start":480,"end":540})"),
        json(R"({"id":"n","dayKey":"2025-03-04","start":600,"end":650})"),
        json(R"({"id":"x","dayKey":"2025-3-4","start":550,"end":600})"),
    };
    const struct {
        const char* day;
        double minutes;
        std::optional<JSONValue> exclude;
        std::optional<double> start;
    } cases[] = {
        {"2025-03-03", 30, std::nullopt, 485},  // today: now + 5
        {"2025-03-04", 40, std::nullopt, 550},  // a break before and after each session
        {"2025-03-04", 50, std::nullopt, 660},
        {"2025-03-04", 40, JSONValue("m"), 480},  // its own time is free to it
        {"2025-03-04", 61, std::nullopt, std::nullopt},
        {"2025-03-05", 240, std::nullopt, 480},
        {"junk", 10, std::nullopt, std::nullopt},
    };
    // The last two cases mark the edges: 240 minutes fill an empty window exactly, and a day that
    // can't be read gives no slot instead of an error.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.day);
        EXPECT_EQ(PlanScheduler::slotOn(sessions, c.day, c.minutes, c.exclude, data, ctx), c.start);
    }
}

// Sessions join when they share assignment and day and the gap between them is from 0 up to the
// break. The joined session keeps the id of the earlier one and adds up the study minutes without
// the break.
TEST(PlanUpkeep, MergeSittingsAndTheirLabels) {
    const auto merged = [](const char* sessions, double breakMins = 10) {
        return JSONValue(PlanScheduler::mergeSittings(*json(sessions).arrayValue(), breakMins)).description();
    };
    // Given in reverse order to show that sorting comes before joining. 565 to 575 is a gap of
    // exactly 10, which still joins: 540 to 600 spans 60 minutes, of which 50 are study time.
    EXPECT_EQ(
        merged(R"([{"id":"b","assignmentId":"a","dayKey":"d","start":575,"end":600,"minutes":25},
                         {"id":"a","assignmentId":"a","dayKey":"d","start":540,"end":565,"minutes":25}])"),
        R"([{"id":"a","assignmentId":"a","dayKey":"d","start":540,"end":600,"minutes":50,"sittings":2,"parts":[25,25]}])");
    // A session that was joined before can grow again. Its parts are extended, not nested, so 2
    // sittings plus 1 give 3 with three parts of 25.
    EXPECT_EQ(
        merged(R"([{"assignmentId":"a","dayKey":"d","start":540,"end":600,"minutes":50,"sittings":2,"parts":[25,25]},
                         {"assignmentId":"a","dayKey":"d","start":605,"end":630,"minutes":25}])"),
        R"([{"assignmentId":"a","dayKey":"d","start":540,"end":630,"minutes":75,"sittings":3,"parts":[25,25,25]}])");
    // In order, what prevents a join: a gap of 15, a done session, a manual one, another
    // assignment, an overlap (560 is before 565) and another day.
    const char* apart[] = {
        R"([{"assignmentId":"a","dayKey":"d","start":540,"end":565},{"assignmentId":"a","dayKey":"d","start":580,"end":600}])",
        R"([{"assignmentId":"a","dayKey":"d","start":540,"end":565,"done":1},{"assignmentId":"a","dayKey":"d","start":570,"end":600}])",
        R"([{"assignmentId":"a","dayKey":"d","start":540,"end":565},{"assignmentId":"a","dayKey":"d","start":570,"end":600,"manual":true}])",
        R"([{"assignmentId":"a","dayKey":"d","start":540,"end":565},{"assignmentId":"b","dayKey":"d","start":570,"end":600}])",
        R"([{"assignmentId":"a","dayKey":"d","start":540,"end":565},{"assignmentId":"a","dayKey":"d","start":560,"end":600}])",
        R"([{"assignmentId":"a","dayKey":"d","start":540,"end":565},{"assignmentId":"a","dayKey":"e","start":565,"end":600}])",
    };
    for (const char* sessions : apart) {
        SCOPED_TRACE(sessions);
        EXPECT_EQ(json(merged(sessions)).arrayValue()->size(), 2U);
    }
    // A missing "end" goes with the join (NaN minutes and parts); no break joins touching sittings
    // only; days in code-unit order, "undefined" after the digits.
    EXPECT_EQ(
        merged(R"([{"dayKey":"2025-9-30","start":0,"end":10,"minutes":10},{"dayKey":"2025-9-30","start":10},
                         {"dayKey":"2025-10-02","start":0},5])",
               NAN),
        R"([{"dayKey":"2025-10-02","start":0},{"dayKey":"2025-9-30","start":0,"minutes":null,"sittings":2,"parts":[null,null]},{}])");

    // Equal parts give a count and a length, unequal ones a sum in which just the last part is
    // written as a duration: 90 stays "90" in front, while 65 at the end becomes "1h 5m". Six
    // parts, or parts whose number doesn't match "sittings", fall back to the plain count. A
    // single sitting, or a value that isn't an object, has no label, and null parts read as 0m.
    const struct {
        const char* session;
        const char* label;
    } labels[] = {
        {R"({"parts":[25,25,25]})", "3 \u00D7 25m"},
        {R"({"parts":[25,20]})", "25+20m"},
        {R"({"parts":[90,30]})", "90+30m"},
        {R"({"parts":[40,65]})", "40+1h 5m"},
        {R"({"parts":[25,20,15]})", "25+20+15m"},
        {R"({"parts":[1,2,3,4,5,6]})", "6 sittings"},
        {R"({"parts":[25],"sittings":3})", "3 sittings"},
        {R"({"sittings":1})", ""},
        {"{}", ""},
        {R"({"parts":[null,null]})", "2 \u00D7 0m"},
        {"7", ""},
    };
    for (const auto& l : labels) EXPECT_EQ(PlanScheduler::sittingLabel(json(l.session)), l.label) << l.session;

    // Numbers the sessions of one assignment by day and then start, whatever their order in the
    // list. An assignment with one session gets no label, so "alone" is missing from the map and
    // its size is 3.
    const auto parts = PlanScheduler::partLabels(*json(R"([
        {"id":"mon16","assignmentId":"a","dayKey":"2025-03-03","start":960},
        {"id":"tue9","assignmentId":"a","dayKey":"2025-03-04","start":540},
        {"id":"mon9","assignmentId":"a","dayKey":"2025-03-03","start":540},
        {"id":"alone","assignmentId":"b","dayKey":"2025-03-03","start":0}])")
                                                      .arrayValue());
    EXPECT_EQ(parts.size(), 3U);
    EXPECT_EQ(parts.at("mon9"), "1 of 3");
    EXPECT_EQ(parts.at("mon16"), "2 of 3");
    EXPECT_EQ(parts.at("tue9"), "3 of 3");
}

// The return value tells whether the document was changed. Joining 1 and 2 leaves two sessions on
// two days, so the wrong dayCount of 9 becomes 2 while totalMins stays 25 + 50 = 75.
TEST(PlanUpkeep, NormalizeJoinsOnceAndKeepsTheRest) {
    PlannerData data;
    data.set("assignments", json(R"([{"id":"a"}])"));
    data.set("plan", json(R"({"x":1,"sessions":[
        {"id":"2","assignmentId":"a","dayKey":"2025-03-04","start":575,"end":600,"minutes":25},
        {"id":"1","assignmentId":"a","dayKey":"2025-03-04","start":540,"end":565,"minutes":25},
        {"id":"3","assignmentId":"a","dayKey":"2025-03-03","start":540,"end":565,"minutes":25}],
        "stats":{"totalMins":75,"dayCount":9}})"));
    ASSERT_TRUE(PlanScheduler::normalizePlanSessions(data));
    const std::string once = testsupport::documentText(data);
    EXPECT_EQ(
        testsupport::keyText(data, "plan"),
        R"({"x":1,"sessions":[{"id":"3","assignmentId":"a","dayKey":"2025-03-03","start":540,"end":565,"minutes":25},)"
        R"({"id":"1","assignmentId":"a","dayKey":"2025-03-04","start":540,"end":600,"minutes":50,"sittings":2,"parts":[25,25]}],)"
        R"("stats":{"totalMins":75,"dayCount":2}})");
    // A second run finds nothing more to join and must leave the text the same, so repeated calls
    // are harmless.
    EXPECT_FALSE(PlanScheduler::normalizePlanSessions(data));
    EXPECT_EQ(testsupport::documentText(data), once);

    // Nothing to join: even an unsorted plan is left as it is.
    data.set("plan", json(R"({"sessions":[{"dayKey":"b","start":0},{"dayKey":"a","start":0}]})"));
    const std::string unsorted = testsupport::documentText(data);
    EXPECT_FALSE(PlanScheduler::normalizePlanSessions(data));
    EXPECT_EQ(testsupport::documentText(data), unsorted);
    // A plan that is null isn't an error: there is nothing to join, so the answer is false.
    data.set("plan", json("null"));
    EXPECT_FALSE(PlanScheduler::normalizePlanSessions(data));
}

// Done sessions of the old plan are added to the new one if their assignment still exists and the
// new plan doesn't already use their id. d2 fails the first condition. n1 fails the second, so the
// new version without "done" stays. The open session and the bare 5 aren't history.
TEST(PlanUpkeep, DoneHistoryOfExistingAssignmentsOnce) {
    PlannerData data;
    data.set("assignments", json(R"([{"id":"a"}])"));
    data.set("plan", json(R"({"sessions":[
        {"id":"d1","assignmentId":"a","dayKey":"2025-03-03","start":600,"done":true},
        {"id":"d2","assignmentId":"gone","dayKey":"2025-03-03","start":0,"done":true},
        {"id":"n1","assignmentId":"a","dayKey":"2025-03-03","start":700,"done":true},
        {"id":"open","assignmentId":"a","dayKey":"2025-03-03","start":0}, 5]})"));
    const JSONObject fresh = *json(R"({"sessions":[{"id":"n1","assignmentId":"a","dayKey":"2025-03-03","start":700},
                                                   {"id":"n2","assignmentId":"a","dayKey":"2025-03-03","start":600}],"stats":{}})")
                                  .objectValue();
    // The result is sorted again: d1 and n2 both start at 600 and the old session comes first,
    // then n1 at 700. The empty stats come through without being recounted.
    EXPECT_EQ(JSONValue(PlanScheduler::withDoneHistory(fresh, data)).description(),
              R"({"sessions":[{"id":"d1","assignmentId":"a","dayKey":"2025-03-03","start":600,"done":true},)"
              R"({"id":"n2","assignmentId":"a","dayKey":"2025-03-03","start":600},)"
              R"({"id":"n1","assignmentId":"a","dayKey":"2025-03-03","start":700}],"stats":{}})");
}

}  // namespace
}  // namespace morvane
