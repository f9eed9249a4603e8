#include "App/Services/DueText.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <vector>

#include "tests/support/fixtures/WidgetFeeds.h"

namespace talvor {
namespace {

const std::unique_ptr<icu::TimeZone> kYork(icu::TimeZone::createTimeZone("America/New_York"));
const icu::Locale kEnglish("en_US");

DueClock clockAt(double millis) {
    return {PlannerSnapshot::Instant(std::chrono::milliseconds(static_cast<std::int64_t>(millis))), *kYork, kEnglish};
}

TEST(DueText, TodayTomorrowOrTheDateByTheLocalDay) {
    struct Case {
        double now;
        const char* due;
        const char* text;
    };
    const double lateEvening = 1'710'302'340'000;  // 2024-03-12 23:59 in New York
    const double midnight = 1'710'302'400'000;     // 2024-03-13 00:00
    const Case cases[] = {
        {lateEvening, "2024-03-12", "Today"},
        {lateEvening, "2024-03-13T00:30", "Tomorrow"},
        {lateEvening, "2024-03-14", "Thu, Mar 14"},
        {midnight, "2024-03-12T23:59", "Tue, Mar 12"},
        {midnight, "2024-03-13", "Today"},
        {midnight, "2024-03-14T04:00:00.000Z", "Tomorrow"},  // 00:00 in New York
        {midnight, "", ""},
        {midnight, "soon", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.due);
        const SnapshotFacts facts({{"a", "A", c.due, ""}}, {}, testsupport::zone("America/New_York"));
        EXPECT_EQ(DueTexts(clockAt(c.now)).text(facts.due(0)), c.text);
    }
}

// The text tells the moment the facts read, in whatever zone they read it: a local time is
// never read again in the clock's zone.
TEST(DueText, TellsTheMomentTheFactsRead) {
    const double midnight = 1'710'302'400'000;  // 2024-03-13 00:00 in New York
    const std::vector<PlannerSnapshot::Item> items = {{"a", "A", "2024-03-14T08:00", ""}};
    const SnapshotFacts tokyo(items, {}, testsupport::zone("Asia/Tokyo"));  // 2024-03-13 19:00 in New York
    const SnapshotFacts york(items, {}, testsupport::zone("America/New_York"));
    const DueClock clock = clockAt(midnight);
    DueTexts texts(clock);
    EXPECT_EQ(texts.text(tokyo.due(0)), "Today");
    EXPECT_EQ(texts.text(york.due(0)), "Tomorrow");
    EXPECT_EQ(texts.text(std::nullopt), "");
}

}  // namespace
}  // namespace talvor
