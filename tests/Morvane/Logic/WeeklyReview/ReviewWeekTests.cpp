#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Morvane/JSON/JSONParser.h"
#include "Morvane/Logic/WeeklyReview/ReviewWeek.h"
#include "tests/support/fixtures/DocumentText.h"
#include "tests/support/fixtures/JSONPrinting.h"
#include "tests/support/fixtures/TestContext.h"
#include "tests/support/fixtures/TestData.h"
#include "tests/support/fixtures/ViewDocuments.h"

using namespace morvane;
using namespace morvane::WeeklyReview;
using testsupport::documentFrom;
using testsupport::json;

// Recorded from node: every weekday, "weekStart" absent, 0, 1, "1" and 6, Sunday 09:59 and
// 10:00, and weeks across the clock changes of New York and Berlin.
TEST(ReviewWeek, WeeksAndPromptsMatchJavaScript) {
    const JSONValue cases = json(testsupport::readFile(testsupport::fixture("views/review_weeks.json")));
    ASSERT_TRUE(cases.isArray());
    ASSERT_GT(cases.arrayValue()->size(), 300u);
    for (const JSONValue& c : *cases.arrayValue()) {
        SCOPED_TRACE(c.description());
        PlannerData data;
        JSONObject settings = *data.settings().objectValue();
        if (!c["ws"]->isNull()) settings.set("weekStart", *c["ws"]);
        data.set("settings", JSONValue(settings));
        testsupport::TestContext context(*c["now"]->numberValue(), *c["zone"]->stringValue());
        const JSONValue::Array& starts = *c["starts"]->arrayValue();
        for (std::int64_t offset = -1; offset <= 1; ++offset) {
            EXPECT_EQ(weekStartDate(offset, data, context),
                      *starts[static_cast<std::size_t>(offset + 1)].numberValue());
        }
        EXPECT_EQ(reviewWeekStart(data, context), *c["review"]->numberValue());
        EXPECT_EQ(shouldPrompt(data, context), *c["prompt"]->boolValue());
        dismiss(data, context);
        EXPECT_EQ(shouldPrompt(data, context), *c["promptSeen"]->boolValue());
    }
}

TEST(ReviewWeek, PromptSwitchesAndDismissal) {
    const double monday = 1741608000000.0;  // Monday 10 March 2025, 12:00 UTC
    testsupport::TestContext context(monday, "UTC");
    PlannerData off = documentFrom(json(R"({"settings":{"features":{"weeklyReview":false}}})"));
    EXPECT_FALSE(shouldPrompt(off, context));
    PlannerData numeric = documentFrom(json(R"({"settings":{"reviewSeen":20250302}})"));
    EXPECT_TRUE(shouldPrompt(numeric, context));
    PlannerData odd = documentFrom(json(R"({"settings":[1,2]})"));
    dismiss(odd, context);
    EXPECT_EQ(testsupport::keyText(odd, "settings"), R"({"reviewSeen":"2025-03-02"})");
    EXPECT_FALSE(shouldPrompt(odd, context));
    context.setNow(NAN);
    EXPECT_FALSE(shouldPrompt(odd, context));
    EXPECT_TRUE(std::isnan(weekStartDate(0, odd, context)));
    EXPECT_TRUE(std::isnan(reviewWeekStart(odd, context)));
}

TEST(ReviewWeek, WeeklyGradeSnapshots) {
    const double wednesday = 1741780800000.0;  // Wednesday 12 March 2025, 12:00 UTC; week of 2025-03-09
    testsupport::TestContext context(wednesday, "UTC");
    PlannerData data = documentFrom(json(R"({
        "classes":[{"id":"b"},{"id":"10"},{"id":"2"},{"id":"x"},7,{"id":"abc"}],
        "grades":{"b":{"overall":91},"10":{"overall":"85.5","courseType":"honors"},"2":{"overall":72},
                  "x":{"overall":""},"abc":{"overall":"abc"}},
        "settings":{"theme":"dark"}})"));
    const GradeSnapshot now = gradeSnapshotNow(data);
    EXPECT_EQ(JSONValue(now.json()).description(),
              R"({"gpa":2.966666666666667,"weighted":true,"classes":{"2":72,"10":85.5,"b":91,"abc":null}})");
    EXPECT_EQ(now.pct("10"), 85.5);
    EXPECT_EQ(now.pct("x"), std::nullopt);
    EXPECT_TRUE(std::isnan(*now.pct("abc")));
    EXPECT_EQ(now, now);  // NaN percentages compare equal
    GradeSnapshot nanGPA = now;
    nanGPA.gpa = NAN;
    EXPECT_FALSE(nanGPA == nanGPA);

    EXPECT_TRUE(ensureWeeklyGradeSnapshot(data, context));
    const std::string once = testsupport::keyText(data, "settings");
    EXPECT_EQ(once, R"({"theme":"dark","gradeSnaps":{"2025-03-09":)" + now.json().description() + "}}");
    EXPECT_FALSE(ensureWeeklyGradeSnapshot(data, context));
    EXPECT_EQ(testsupport::keyText(data, "settings"), once);

    // Twelve stored weeks: the new one drops the oldest.
    JSONObject snaps;
    for (int week = 0; week < 12; ++week) {
        char key[32];  // room for any int: unoptimised, g++ cannot bound the week
        std::snprintf(key, sizeof key, "2024-%02d-01", week + 1);
        snaps.set(key, JSONObject{{"gpa", week}});
    }
    PlannerData full = documentFrom(JSONValue(JSONObject{{"settings", JSONObject{{"gradeSnaps", snaps}}}}));
    EXPECT_TRUE(ensureWeeklyGradeSnapshot(full, context));
    const JSONValue stored = *full.settings()["gradeSnaps"];
    EXPECT_EQ(stored.objectValue()->count(), 12u);
    EXPECT_FALSE(stored["2024-01-01"]);
    EXPECT_TRUE(stored["2024-02-01"]);
    EXPECT_EQ(stored["2025-03-09"]->description(), R"({"gpa":null,"weighted":false,"classes":{}})");

    PlannerData blocked = documentFrom(json(R"({"settings":{"gradeSnaps":[1]}})"));
    EXPECT_FALSE(ensureWeeklyGradeSnapshot(blocked, context));
    EXPECT_EQ(testsupport::keyText(blocked, "settings"), R"({"gradeSnaps":[1]})");
    PlannerData text = documentFrom(json(R"({"settings":{"gradeSnaps":"old"}})"));
    EXPECT_TRUE(ensureWeeklyGradeSnapshot(text, context));
    EXPECT_EQ(testsupport::keyText(text, "settings"),
              R"({"gradeSnaps":{"2025-03-09":{"gpa":null,"weighted":false,"classes":{}}}})");

    EXPECT_EQ(
        orderLikeObject({{"b", 1}, {"10", 2}, {"2", 3}, {"b", 4}, {"01", 5}, {"4294967295", 6}, {"4294967294", 7}}),
        (std::vector<std::pair<std::string, double>>{
            {"2", 3}, {"10", 2}, {"4294967294", 7}, {"b", 4}, {"01", 5}, {"4294967295", 6}}));
}
