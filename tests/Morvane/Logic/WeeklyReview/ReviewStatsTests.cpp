#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Morvane/JSON/JSNumber.h"
#include "Morvane/JSON/JSONParser.h"
#include "Morvane/Logic/WeeklyReview/ReviewStats.h"
#include "Morvane/Logic/WeeklyReview/ReviewWeek.h"
#include "tests/support/fixtures/JSONPrinting.h"
#include "tests/support/fixtures/TestContext.h"
#include "tests/support/fixtures/ViewDocuments.h"

using namespace morvane;
using namespace morvane::WeeklyReview;
using testsupport::documentFrom;
using testsupport::idsOf;
using testsupport::json;

namespace {

constexpr double kWednesday = 1741780800000.0;  // Wednesday 12 March 2025, 12:00 UTC: the week of Sunday 9 March

std::string weekDocument(const char* weighted) {
    return std::string(R"({
  "assignments":[
    {"id":"c1","completed":true,"completedAt":"2025-03-09T00:00:00.000Z","dueDate":"2025-03-10T10:00:00.000Z"},
    {"id":"c2","completed":true,"completedAt":"2025-03-16T00:00:00.000Z","dueDate":"2025-03-10T10:00:00.000Z"},
    {"id":"c4","completed":true,"completedAt":"2025-03-12T10:00:00.000Z","studyFor":"e1"},
    {"id":"c5","completed":"yes","completedAt":"2025-03-12T11:00:00.000Z","dueDate":"2025-03-13","studyFor":"nope"},
    {"id":"c6","completed":true,"dueDate":"2025-03-11"},
    {"id":"e1","type":"test","dueDate":"2025-03-14T10:00:00.000Z","estMinutes":60},
    {"id":"s1","dueDate":"2025-03-10T08:00:00.000Z","estMinutes":30},
    {"id":"f1","dueDate":"2025-03-18T10:00:00.000Z","estMinutes":100},
    {"id":"f2","dueDate":"2025-03-19T10:00:00.000Z","estMinutes":215}],
  "activity":[{"t":"2025-03-10T10:00:00Z","kind":"moved"},{"t":"2025-03-10T11:00:00Z","kind":"other"},
              {"t":"2025-03-01T10:00:00Z","kind":"moved"},{"t":"2025-03-16T00:00:00.000Z","kind":"moved"}],
  "focus":{"days":{"2025-03-08":{"m":100,"c":{"m1":100}},"2025-03-09":{"m":50,"c":{"m1":30,"b1":40}},
                   "2025-03-12":{"m":20,"c":{"b1":10,"z":0}},"2025-03-16":{"m":999}}},
  "plan":{"sessions":[{"dayKey":"2025-03-10","minutes":30},{"dayKey":"2025-03-11","done":"yes","minutes":40},
                      {"dayKey":20250311,"minutes":10},null,{"dayKey":"2025-03-16","minutes":5},
                      {"dayKey":"2025-03-15","minutes":"7"}]},
  "classes":[{"id":"k1","name":"One","color":"#111"},{"id":"k2","name":"Two"},{"id":"k3"},{"id":"k4"},{"id":"k5"},
             {"id":"k6"},{"id":"k7"},{"id":"k8"}],
  "grades":{"k1":{"overall":92},"k2":{"overall":80.1},"k3":{"overall":70},"k4":{"overall":75},"k5":{"overall":80},
            "k6":{"overall":62},"k7":{"overall":53},"k8":{"overall":84}},
  "settings":{"gradeSnaps":{"2025-03-09":{"gpa":3.456,"weighted":)") +
           weighted + R"(,"classes":{"k1":91.96,"k2":80,"k3":null,"k4":70,"k5":90,"k6":60,"k7":50,"k8":85}}}}})";
}

}  // namespace

TEST(ReviewStats, TheWeekUnderReview) {
    const PlannerData data = documentFrom(json(weekDocument("false")));
    const testsupport::TestContext context(kWednesday, "UTC");
    std::vector<double> asked;
    const Stats s = stats(data, context, [&asked](double day) {
        asked.push_back(day);
        return 60.0;
    });
    EXPECT_EQ(s.from, 1741478400000.0);
    EXPECT_EQ(s.to, 1742083200000.0);
    EXPECT_EQ(idsOf(s.completed), "c1,c4,c5");
    EXPECT_EQ(idsOf(s.onTime), "c1,c5");
    EXPECT_EQ(s.pct, 67);
    EXPECT_EQ(s.moved, 1);
    EXPECT_EQ(s.studied, 70);
    EXPECT_EQ(s.byClass, (std::vector<ClassTime>{{"b1", 50}, {"m1", 30}}));
    EXPECT_EQ(s.untagged, 0);  // the classes book more than the day's total
    EXPECT_EQ(idsOf(s.prepared), "e1");
    EXPECT_EQ(idsOf(s.slipped), "s1,e1");
    EXPECT_EQ(s.missedSessions.size(), 2u);
    EXPECT_EQ(s.missedMins, 307);  // 30 + "7" reads as the text "307"
    EXPECT_TRUE(s.hasSnap);
    EXPECT_EQ(s.gpaFrom, JSONValue(3.456));
    EXPECT_EQ(s.gpaTo, gradeSnapshotNow(data).gpa);
    ASSERT_EQ(s.movers.size(), 4u);
    EXPECT_EQ(s.movers[0], (Mover{std::nullopt, std::nullopt, JSONValue(90), 80, -10}));
    EXPECT_EQ(s.movers[1].delta, 5);
    EXPECT_EQ(s.movers[2].delta, 3);
    EXPECT_EQ(s.movers[3].delta, 2);
    ASSERT_EQ(s.nextDays.size(), 7u);
    EXPECT_EQ(asked, s.nextDays);
    EXPECT_EQ(s.nextDays.front(), kWednesday + 8.64e7);
    EXPECT_EQ(s.nextMins, 315);
    EXPECT_EQ(s.level, Workload::Level::moderate);
    EXPECT_EQ(s.capacity, 420);
    EXPECT_EQ(gpaDelta(s), JS::stringToNumber(JSNumber::toFixed(*s.gpaTo - 3.456, 2)));
}

TEST(ReviewStats, GradeMoversAndDeltas) {
    const PlannerData switched = documentFrom(json(weekDocument("true")));
    const testsupport::TestContext context(kWednesday, "UTC");
    const Stats s = stats(switched, context, [](double) { return 0.0; });
    EXPECT_TRUE(s.hasSnap);
    EXPECT_FALSE(s.gpaFrom || s.gpaTo);
    EXPECT_EQ(gpaDelta(s), std::nullopt);
    EXPECT_EQ(s.movers.size(), 4u);
    EXPECT_EQ(s.capacity, 0);

    // 91.96 to 92 rounds to no change; 80 to 80.1 is a mover of 0.1.
    const PlannerData two = documentFrom(json(R"({"classes":[{"id":"k1"},{"id":"k2","name":"Two"}],
        "grades":{"k1":{"overall":92},"k2":{"overall":80.1}},
        "settings":{"gradeSnaps":{"2025-03-09":{"gpa":null,"weighted":false,"classes":{"k1":91.96,"k2":"80"}}}}})"));
    const Stats few = stats(two, context, [](double) { return 0.0; });
    ASSERT_EQ(few.movers.size(), 1u);
    EXPECT_EQ(few.movers[0], (Mover{JSONValue("Two"), std::nullopt, JSONValue("80"), 80.1, 0.1}));
    EXPECT_FALSE(few.gpaFrom);

    Stats made;
    made.gpaFrom = JSONValue(3.456);
    made.gpaTo = 3.5;
    EXPECT_EQ(gpaDelta(made), 0.04);
    made.gpaFrom = JSONValue("3.4");
    EXPECT_EQ(gpaDelta(made), 0.1);

    const PlannerData empty;
    const Stats none = stats(empty, context, [](double) { return 30.0; });
    EXPECT_EQ(none.pct, std::nullopt);
    EXPECT_FALSE(none.hasSnap);
    EXPECT_EQ(none.capacity, 210);
    EXPECT_TRUE(focusDays(empty).empty());
    const PlannerData arrayDays = documentFrom(json(R"({"focus":{"days":[{"m":5},7]}})"));
    const auto days = focusDays(arrayDays);
    ASSERT_EQ(days.size(), 2u);
    EXPECT_EQ(days[1].first, "1");
}
