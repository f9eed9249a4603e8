/*
 * Checks the streak widget's view tree on 15 December 2025 in New York, at noon and on both sides
 * of 21:00, when the wording for a day not yet counted changes. Feeds made by feed() go through
 * streakWidgetView, and the outcome is compared as a text dump with a golden file or as single
 * texts picked from the tree by position. The last counted date, set against the entry's date,
 * decides whether the count is live.
 */
#include "Widget/StreakWidgetBody.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "tests/support/fixtures/TestData.h"
#include "tests/support/fixtures/TestPaths.h"

namespace talvor {
namespace {

// 2025-12-15 in New York: noon, 20:59 and 21:00.
constexpr double kNoon = 1765818000;
// Noon plus 32340 s, and below it noon plus 32400 s: the last minute of one wording and the first
// of the next.
constexpr double k2059 = 1765850340;
constexpr double k2100 = 1765850400;

// If TALVOR_WRITE_VIEW_GOLDENS is set, the golden is replaced by the current dump before it is
// read, so the run records the view and doesn't test it.
void expectGolden(const WidgetView& view, const std::string& name) {
    const std::string golden = testsupport::fixturesDir() + "/widget/views/" + name + ".txt";
    const std::string text = dump(view);
    if (std::getenv("TALVOR_WRITE_VIEW_GOLDENS")) std::ofstream(golden, std::ios::binary) << text;
    EXPECT_EQ(text, testsupport::readFile(golden)) << name;
}

WidgetData feed(std::int64_t count, std::int64_t best, const char* lastDate, const char* freezeNext = "") {
    WidgetData out;
    out.signedIn = true;
    WidgetData::Streak s;
    s.count = count;
    s.best = best;
    s.lastDate = std::string(lastDate);
    s.freezeNext = std::string(freezeNext);
    // The history is the same whatever count and last date are passed. It has a value for the
    // 15th, so a feed that is still waiting for today has to erase it, as pending does.
    s.hist = {{"2025-12-15", 1}, {"2025-12-13", 2}, {"2025-12-12", 1}, {"2025-12-10", 1}};
    out.streak = s;
    return out;
}

TEST(StreakWidgetView, GoldenDumps) {
    const icu::Locale locale("en_US");
    const std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone("America/New_York"));
    using F = WidgetFamily;
    using M = RenderingMode;
    WidgetData signedOut = feed(7, 7, "2025-12-15");
    // The streak stays in the feed, so the sign-in view has to come from this flag.
    signedOut.signedIn = false;
    WidgetData pending = feed(5, 3, "2025-12-14", "2025-12-16");
    pending.streak->hist.erase("2025-12-15");
    struct Case {
        const char* name;
        double date;
        F family;
        M mode;
        std::optional<WidgetData> data;
    };
    const Case cases[] = {
        // Orange; "7-day streak!", next up 14; today a white circle with an orange check.
        {"streak-7-counted-medium", kNoon, F::systemMedium, M::fullColor, feed(7, 7, "2025-12-15")},
        {"streak-7-counted-accented-medium", kNoon, F::systemMedium, M::accented, feed(7, 7, "2025-12-15")},
        {"streak-12-counted-medium", kNoon, F::systemMedium, M::fullColor, feed(12, 12, "2025-12-15")},
        {"streak-12-counted-small", kNoon, F::systemSmall, M::fullColor, feed(12, 12, "2025-12-15")},
        {"streak-365-counted-medium", kNoon, F::systemMedium, M::vibrant, feed(365, 365, "2025-12-15")},
        // Yesterday counted: "Keep it going" until 20:59, "Ends at midnight" from 21:00.
        {"streak-5-pending-2059-medium", k2059, F::systemMedium, M::fullColor, pending},
        {"streak-5-pending-2100-medium", k2100, F::systemMedium, M::fullColor, pending},
        {"streak-5-pending-2100-small", k2100, F::systemSmall, M::fullColor, pending},
        // Two days back: no streak, a count of 0, "Best" the best.
        {"streak-9-lapsed-unknown-family", kNoon, F::other, M::fullColor, feed(9, 21, "2025-12-13")},
        {"streak-sign-in", kNoon, F::systemSmall, M::fullColor, signedOut},
    };
    for (const Case& c : cases)
        expectGolden(streakWidgetView(StreakEntry{c.date, c.data}, c.family, c.mode, locale, *zone), c.name);
}

TEST(StreakWidgetView, LateSentenceByTheNextFreezeAndTheBestOfBestAndLiveCount) {
    const icu::Locale locale("en_US");
    const std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone("America/New_York"));
    const auto sentence = [&](const WidgetData& data, double date) {
        const WidgetView view = streakWidgetView(StreakEntry{date, data}, WidgetFamily::systemMedium,
                                                 RenderingMode::fullColor, locale, *zone);
        return view.root.children.at(1).children.at(1).text;
    };
    const std::string covered = "Finish what’s due today. If you can’t, your streak freeze covers it.";
    // The freeze counts as ready when its next date is empty, today (the 15th) or past. With the
    // 16th it is still to come, and the sentence warns that the streak ends.
    EXPECT_EQ(sentence(feed(5, 3, "2025-12-14", ""), k2100), covered);
    EXPECT_EQ(sentence(feed(5, 3, "2025-12-14", "2025-12-15"), k2100), covered);
    EXPECT_EQ(sentence(feed(5, 3, "2025-12-14", "2025-12-01"), k2100), covered);
    EXPECT_EQ(sentence(feed(5, 3, "2025-12-14", "2025-12-16"), k2100),
              "Finish what’s due today, or your 5-day streak ends.");
    // The same feed as in the first check, one minute earlier: the freeze isn't mentioned yet, and
    // 6 is the count of 5 plus today.
    EXPECT_EQ(sentence(feed(5, 3, "2025-12-14"), k2059), "Finish what’s due today to make it 6.");
    // A count of 0 yesterday is no streak.
    EXPECT_EQ(sentence(feed(0, 3, "2025-12-14"), k2100), "Finish everything due today and it starts at 1.");
    const auto best = [&](const WidgetData& data) {
        const WidgetView view = streakWidgetView(StreakEntry{kNoon, data}, WidgetFamily::systemMedium,
                                                 RenderingMode::fullColor, locale, *zone);
        return view.root.children.at(0).children.at(3).text;
    };
    // Best is the larger of the stored best and the live count, here 25 over 21.
    EXPECT_EQ(best(feed(25, 21, "2025-12-15")), "Best 25");
    // The last date is two days back, so the count of 9 has lapsed to 0, which is still more than
    // -4.
    EXPECT_EQ(best(feed(9, -4, "2025-12-13")), "Best 0");
}

}  // namespace
}  // namespace talvor
