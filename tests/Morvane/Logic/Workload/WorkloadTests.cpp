#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Morvane/JSON/JSONParser.h"
#include "Morvane/Logic/Workload/Workload.h"
#include "tests/support/fixtures/JSONPrinting.h"
#include "tests/support/fixtures/SameDouble.h"
#include "tests/support/fixtures/TestContext.h"
#include "tests/support/fixtures/TestData.h"
#include "tests/support/fixtures/ViewDocuments.h"

using namespace morvane;
using namespace morvane::Workload;
using testsupport::documentFrom;
using testsupport::idsOf;
using testsupport::json;

namespace {

constexpr double kMonday = 1741608000000.0;  // Monday 10 March 2025, 12:00 UTC

const char* kWeek = R"({
  "settings":{"planning":{"dailyCapMins":50}},
  "assignments":[
    {"id":"a1","dueDate":"2025-03-10T20:00:00","estMinutes":60},
    {"id":"a2","dueDate":"2025-03-10T09:00:00","estMinutes":30,"inClass":true},
    {"id":"a3","dueDate":"2025-03-11T10:00:00","estMinutes":45},
    {"id":"a4","type":"test","dueDate":"2025-03-12T10:00:00","estMinutes":100,"doneMinutes":20},
    {"id":"a5","dueDate":"2025-03-08T10:00:00","estMinutes":50},
    {"id":"a6","dueDate":"2025-03-10T10:00:00","estMinutes":50,"completed":true},
    {"id":"a7","dueDate":"2025-03-20T10:00:00","estMinutes":10},
    {"id":"a8","dueDate":"2025-03-13T10:00:00","estMinutes":90},
    {"id":"a10","dueDate":"2025-03-14T10:00:00","estMinutes":70},
    {"id":"a11","studyFor":"a10","completed":true,"dueDate":"2025-03-13T10:00:00"}],
  "plan":{"sessions":[
    {"id":"s1","assignmentId":"a3","dayKey":"2025-03-15","minutes":40},
    {"id":"s2","assignmentId":"a3","dayKey":"2025-03-15","minutes":20},
    {"id":"s3","assignmentId":"a7","dayKey":"2025-03-05","minutes":25},
    {"id":"s4","assignmentId":"a8","dayKey":"2025-03-13","minutes":"30"},
    {"id":"s5","assignmentId":"a3","dayKey":"2025-03-20","minutes":15},
    {"id":"s6","assignmentId":"a4","dayKey":"2025-03-11","minutes":10,"done":true},
    {"id":"s7","assignmentId":"gone","dayKey":"2025-03-11","minutes":99}]}})";

}  // namespace

TEST(Workload, LevelsByAverage) {
    struct Case {
        double total;
        double days;
        Level level;
    };
    const Case cases[] = {{100, 0, Level::heavy},     {90, 2, Level::moderate}, {44.9, 1, Level::light},
                          {45, 1, Level::moderate},   {90, 1, Level::heavy},    {150, 1, Level::extreme},
                          {100, NAN, Level::extreme}, {NAN, 7, Level::extreme}, {-5, -3, Level::light},
                          {315, 7, Level::moderate}};
    for (const Case& c : cases) EXPECT_EQ(level(c.total, c.days), c.level) << c.total << " over " << c.days;
    EXPECT_EQ(label(Level::extreme), "Very heavy");
    EXPECT_EQ(rawValue(Level::moderate), "moderate");
    EXPECT_EQ(levelFromRawValue("heavy"), Level::heavy);
    EXPECT_EQ(levelFromRawValue("Heavy"), std::nullopt);
}

TEST(Workload, DaysCountDueWorkAndPlannedSessions) {
    const PlannerData data = documentFrom(json(kWeek));
    const testsupport::TestContext context(kMonday, "UTC");
    const std::vector<Day> days = byDay(kMonday, 7, data, context);
    ASSERT_EQ(days.size(), 7u);
    struct Expected {
        const char* key;
        const char* ids;
        double minutes;
        double planned;
    };
    const Expected expected[] = {
        {"2025-03-10", "a1,a2,a7", 85, 25},  // a session of an earlier day counts today; in-class work adds nothing
        {"2025-03-11", "", 0, 0},            // a3 is due but has open sessions elsewhere
        {"2025-03-12", "a4", 70, 0},         // 100 less 20 done and a done session's 10
        {"2025-03-13", "a8", 30, 30},        // a text "30" alone makes the sum "030"
        {"2025-03-14", "a10", 0, 0},         // it has study sessions of its own
        {"2025-03-15", "a3", 60, 60},        // two sessions, one item
        {"2025-03-16", "", 0, 0},
    };
    for (std::size_t i = 0; i < days.size(); ++i) {
        EXPECT_EQ(days[i].key, expected[i].key);
        EXPECT_EQ(days[i].date, context.dates().keyToDate(expected[i].key));
        EXPECT_EQ(idsOf(days[i].items), expected[i].ids) << expected[i].key;
        EXPECT_EQ(days[i].minutes, expected[i].minutes) << expected[i].key;
        EXPECT_EQ(days[i].plannedMins, expected[i].planned) << expected[i].key;
    }
    for (const double none : {0.0, -1.0, std::nan(""), -std::numeric_limits<double>::infinity()}) {
        EXPECT_TRUE(byDay(kMonday, none, data, context).empty()) << none;
    }
    EXPECT_EQ(byDay(kMonday, 2.5, data, context).size(), 3u);
    EXPECT_EQ(byDay(kMonday, std::numeric_limits<double>::infinity(), data, context).size(), 366u);
    EXPECT_EQ(byDay(NAN, 2, data, context)[0].key, "NaN-NaN-NaN");

    const Summary summary = weekSummary(data, context);
    EXPECT_EQ(summary.wkStart, context.dates().keyToDate("2025-03-10"));
    EXPECT_EQ(summary.span, 7);
    EXPECT_EQ(summary.days, days);
    EXPECT_EQ(idsOf(summary.items), "a1,a2,a7,a4,a8,a10,a3");
    EXPECT_EQ(summary.totalMins, 245);
    EXPECT_EQ(summary.tests, 1);
    EXPECT_EQ(idsOf(summary.overdue), "a5");
    EXPECT_EQ(summary.overdueMins, 50);
    EXPECT_EQ(summary.level, Level::light);

    // The heavy day is today: nothing earlier to move work to.
    const auto notice = overloadNotice(summary, data, context);
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->heavy.key, "2025-03-10");
    EXPECT_FALSE(notice->movable || notice->target);
}

TEST(Workload, HorizonSpans) {
    const testsupport::TestContext context(kMonday, "UTC");
    struct Case {
        const char* horizon;
        double span;
    };
    const Case cases[] = {{"0", 7}, {"30", 14}, {"-3", 1}, {"\"5\"", 5}, {"null", 7}, {"14", 14}, {"2.5", 2.5}};
    for (const Case& c : cases) {
        const PlannerData data =
            documentFrom(json(std::string(R"({"settings":{"planning":{"horizonDays":)") + c.horizon + "}}}"));
        const Summary summary = weekSummary(data, context);
        EXPECT_EQ(summary.span, c.span) << c.horizon;
        EXPECT_EQ(static_cast<double>(summary.days.size()), std::ceil(c.span)) << c.horizon;
    }
}

TEST(Workload, OverloadProposals) {
    const std::string assignments = R"("assignments":[
        {"id":"b1","dueDate":"2025-03-10T20:00:00","estMinutes":100},
        {"id":"b2","dueDate":"2025-03-11T20:00:00","estMinutes":150},
        {"id":"t","type":"test","dueDate":"2025-03-12T08:00:00","estMinutes":150},
        {"id":"c30","dueDate":"2025-03-12T09:00:00","estMinutes":30},
        {"id":"c60","dueDate":"2025-03-12T10:00:00","estMinutes":60}])";
    testsupport::TestContext context(kMonday, "UTC");
    struct Case {
        const char* settings;
        std::optional<std::string> heavy;
        std::optional<std::string> movable;
        std::optional<std::string> target;
    };
    const Case cases[] = {
        {R"({})", "2025-03-12", "c60", "2025-03-10"},  // fits under the cap on the 100-minute day
        {R"({"planning":{"dailyCapMins":120}})", "2025-03-12", "c60", "2025-03-11"},  // only lighter than the heavy day
        {R"({"planning":{"dailyCapMins":240}})", std::nullopt, std::nullopt,
         std::nullopt},  // at the cap is not over it
        {R"({"planning":{"dailyCapMins":"x"}})", std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        const PlannerData data = documentFrom(json("{" + assignments + R"(,"settings":)" + c.settings + "}"));
        const auto notice = overloadNotice(weekSummary(data, context), data, context);
        EXPECT_EQ(notice.has_value(), c.heavy.has_value()) << c.settings;
        if (!notice || !c.heavy) continue;
        EXPECT_EQ(notice->heavy.key, *c.heavy) << c.settings;
        EXPECT_EQ(notice->movable ? std::optional(JS::toString((*notice->movable)["id"])) : std::nullopt, c.movable)
            << c.settings;
        EXPECT_EQ(notice->target ? std::optional(notice->target->key) : std::nullopt, c.target) << c.settings;
    }

    // Equal heavy days: the earlier one. Planned work and tests are never moved.
    const PlannerData twins = documentFrom(json(R"({"assignments":[
        {"id":"x","dueDate":"2025-03-11T20:00:00","estMinutes":200},
        {"id":"y","type":"quiz","dueDate":"2025-03-12T20:00:00","estMinutes":200}],
        "plan":{"sessions":[{"assignmentId":"x","dayKey":"2025-03-13","minutes":5}]}})"));
    const Summary twinSummary = weekSummary(twins, context);
    const PlannerData equal = documentFrom(json(R"({"assignments":[
        {"id":"x","dueDate":"2025-03-11T20:00:00","estMinutes":200},
        {"id":"y","dueDate":"2025-03-12T20:00:00","estMinutes":200}]})"));
    EXPECT_EQ(overloadNotice(weekSummary(equal, context), equal, context)->heavy.key, "2025-03-11");
    const auto quizOnly = overloadNotice(twinSummary, twins, context);
    ASSERT_TRUE(quizOnly);
    EXPECT_EQ(quizOnly->heavy.key, "2025-03-12");
    EXPECT_FALSE(quizOnly->movable);

    // Days of a summary made earlier that are now past are neither heavy nor targets.
    const PlannerData data =
        documentFrom(json("{" + assignments + R"(,"settings":{"planning":{"dailyCapMins":120}}})"));
    const Summary earlier = weekSummary(data, context);
    context.setNow(kMonday + 3 * 8.64e7);
    EXPECT_EQ(overloadNotice(earlier, data, context), std::nullopt);
}

// Recorded from node in America/New_York: generated documents with explicit estimates,
// sessions before the start, text and numeric minutes, shared and missing ids, "inClass" and
// study plans, for 0, -1, NaN, 1, 2.5, 7 and 14 days, and the week summary for "horizonDays"
// 0, 30, -3, "5" and null.
TEST(Workload, DaysMatchJavaScript) {
    const JSONValue fixture = json(testsupport::readFile(testsupport::fixture("views/workload.json")));
    ASSERT_TRUE(fixture.isArray());
    ASSERT_EQ(fixture.arrayValue()->size(), 4u);
    // JSON writes NaN as null: "30" and then a session without minutes sum to "030null".
    const auto number = [](const JSONValue& value) { return value.isNull() ? NAN : JS::toNumber(value); };
    for (const JSONValue& c : *fixture.arrayValue()) {
        const PlannerData data = documentFrom(*c["doc"]);
        const testsupport::TestContext context(*c["now"]->numberValue(), "America/New_York");
        for (const JSONValue& run : *c["horizons"]->arrayValue()) {
            SCOPED_TRACE("horizonDays " + run["horizon"]->description());
            PlannerData planned = data;
            planned.set("settings", JSONObject{{"planning", JSONObject{{"horizonDays", *run["horizon"]}}}});
            const Summary summary = weekSummary(planned, context);
            const JSONValue& want = *run["summary"];
            EXPECT_EQ(summary.span, *want["span"]->numberValue());
            std::string items;
            for (const JSONValue& id : *want["items"]->arrayValue())
                items += (items.empty() ? "" : ",") + *id.stringValue();
            EXPECT_EQ(idsOf(summary.items), items);
            EXPECT_TRUE(testsupport::sameDouble(summary.totalMins, number(*want["totalMins"])));
            EXPECT_EQ(summary.tests, *want["tests"]->numberValue());
            std::string overdue;
            for (const JSONValue& id : *want["overdue"]->arrayValue())
                overdue += (overdue.empty() ? "" : ",") + *id.stringValue();
            EXPECT_EQ(idsOf(summary.overdue), overdue);
            EXPECT_EQ(summary.overdueMins, *want["overdueMins"]->numberValue());
            EXPECT_EQ(rawValue(summary.level), *want["level"]->stringValue());
        }
        for (const JSONValue& run : *c["cases"]->arrayValue()) {
            const double count = JS::toNumber(run["days"]);
            SCOPED_TRACE(run["days"]->description());
            const std::vector<Day> days = byDay(context.now(), count, data, context);
            const JSONValue::Array& expected = *run["result"]->arrayValue();
            ASSERT_EQ(days.size(), expected.size());
            for (std::size_t i = 0; i < days.size(); ++i) {
                const JSONValue& want = expected[i];
                EXPECT_EQ(days[i].key, *want["key"]->stringValue());
                EXPECT_EQ(days[i].date, *want["date"]->numberValue());
                std::string ids;
                for (const JSONValue& id : *want["ids"]->arrayValue())
                    ids += (ids.empty() ? "" : ",") + *id.stringValue();
                EXPECT_EQ(idsOf(days[i].items), ids) << days[i].key;
                EXPECT_TRUE(testsupport::sameDouble(days[i].minutes, number(*want["minutes"]))) << days[i].key;
                EXPECT_TRUE(testsupport::sameDouble(days[i].plannedMins, number(*want["plannedMins"]))) << days[i].key;
            }
        }
    }
}
