/*
 * Replays a fixture of instants and zones through LocalDays and the streak key, comparing with the
 * answers stored in the same row. Results are compared exactly, without a tolerance.
 */
#include "Shared/LocalDays.h"

#include <gtest/gtest.h>

#include "Morvane/JSON/JSONParser.h"
#include "Morvane/JSON/JSONValue.h"
#include "Shared/WidgetData.h"
#include "tests/support/TestData.h"
#include "tests/support/WidgetFeeds.h"

namespace talvor {
namespace {

using morvane::JSONValue;

// Node's Date on the days the timelines count, daylight-saving days of both hemispheres
// included (Santiago skips its midnight of 7 September 2025).
TEST(LocalDays, DayStartsMidnightsAndWallTimesMatchJavaScriptsDate) {
    const JSONValue rows =
        morvane::JSONParser::parse(testsupport::readFile(testsupport::fixture("widget/local_days.json")));
    // The fixed count stops a shortened fixture from passing with fewer checks.
    ASSERT_EQ(rows.arrayValue()->size(), 55u);
    for (const JSONValue& row : *rows.arrayValue()) {
        SCOPED_TRACE(row.description());
        const auto zone = testsupport::zone(row["zone"]->stringValue()->c_str());
        const double now = *row["now"]->numberValue();
        const double midnight1 = *row["midnight1"]->numberValue();
        EXPECT_EQ(LocalDays::startOfDay(now, *zone), *row["start"]->numberValue());
        EXPECT_EQ(LocalDays::startOfDayAfter(now, 1, *zone), midnight1);
        EXPECT_EQ(LocalDays::startOfDayAfter(now, 2, *zone), *row["midnight2"]->numberValue());
        // Both changes are at 21:00: the first on the day of now, the second on the day that
        // midnight1 begins.
        EXPECT_EQ(LocalDays::atWallTime(now, 21, 0, *zone), *row["change1"]->numberValue());
        EXPECT_EQ(LocalDays::atWallTime(midnight1, 21, 0, *zone), *row["change2"]->numberValue());
        EXPECT_EQ(WidgetData::Streak::key(now, *zone), *row["key"]->stringValue());
        // The step back is by calendar day, since a day with a clock change does not last 24
        // hours.
        EXPECT_EQ(WidgetData::Streak::key(LocalDays::addingDays(now, -1, *zone), *zone),
                  *row["keyBefore"]->stringValue());
    }
}

}  // namespace
}  // namespace talvor
