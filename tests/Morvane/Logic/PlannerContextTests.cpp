/*
 * Pins down how a planner context tells the time, names the local day and issues identifiers. The
 * first two cases use a test context whose clock moves by setNow and advance, so what each
 * assertion sees depends on the moves before it. The last one runs on the real system clock and
 * can therefore check order and bounds, not fixed values.
 */
#include "Morvane/Logic/PlannerContext.h"

#include <chrono>
#include <cmath>
#include <limits>
#include <memory>

#include <unicode/timezone.h>

#include <gtest/gtest.h>

#include "tests/support/fixtures/TestContext.h"

namespace morvane {
namespace {

TEST(PlannerContext, TodayKeyFollowsTheLocalDayOfTheZone) {
    // 23:30 on 4 March 2026 in a zone five hours west of UTC: already 5 March in UTC.
    testsupport::TestContext context(1772685000000, "America/New_York");
    ASSERT_EQ(context.context().nowISO(), "2026-03-05T04:30:00.000Z");
    EXPECT_EQ(context.context().todayKey(), "2026-03-04");
    // 04:30:00.000Z plus 29:59.999 is 04:59:59.999Z, the last millisecond of 4 March in New York;
    // one more reaches local midnight.
    context.advance(30 * 60000 - 1);
    EXPECT_EQ(context.context().todayKey(), "2026-03-04");
    context.advance(1);
    EXPECT_EQ(context.context().todayKey(), "2026-03-05");
    EXPECT_EQ(context.context().nowISO(), "2026-03-05T05:00:00.000Z");

    // A clock without a valid time yields a key of NaN parts and no exception.
    context.setNow(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(context.context().todayKey(), "NaN-NaN-NaN");
}

TEST(PlannerContext, TestContextCountsIdentifiersAcrossCopies) {
    const testsupport::TestContext context(0);
    // The copy draws on the same counter as its source, so its first identifier is id2 and the
    // source counts both.
    const PlannerContext copy = context;
    EXPECT_EQ(context.context().newId(), "id1");
    EXPECT_EQ(copy.newId(), "id2");
    EXPECT_EQ(context.idsIssued(), 2);
    EXPECT_EQ(copy.now(), 0);
}

TEST(PlannerContext, LiveContextReadsTheSystemClockInWholeMilliseconds) {
    const std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone("Europe/Berlin"));
    const PlannerContext live = PlannerContext::live(*zone);
    const auto millis = [] {
        return static_cast<double>(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
                .count());
    };
    // The readings must be taken in this order, since the checks below expect before <= now <=
    // idTime <= after.
    const double before = millis();
    const double now = live.now();
    const std::string id = live.newId();
    const double after = millis();
    EXPECT_EQ(now, std::floor(now));
    EXPECT_GE(now, before);
    EXPECT_LE(now, after);
    // The identifier carries its own clock reading in base 36.
    const double idTime = static_cast<double>(std::stoll(id.substr(0, id.size() - 5), nullptr, 36));
    EXPECT_GE(idTime, now);
    EXPECT_LE(idTime, after);
    // Both calls may fall in the same millisecond, so the time part alone cannot keep the
    // identifiers apart.
    EXPECT_NE(live.newId(), live.newId());
}

}  // namespace
}  // namespace morvane
