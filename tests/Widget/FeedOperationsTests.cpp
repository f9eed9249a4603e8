/*
 * Checks the feed's own operations: regrouping the two lists for a later day, hiding ticked items,
 * the streak's week and date keys, the built-in samples, colours from hex text and loading from
 * disk. Most build a WidgetData in memory and compare the result with hand-written values, while
 * the load test puts real files in a temporary folder. Several instants sit around 9 March 2025,
 * when New York's day has 23 hours, so steps of 86400 seconds would land on wrong days.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <sys/stat.h>

#include "Platform/LocalDays.h"
#include "Shared/HexColor.h"
#include "Shared/WidgetData.h"
#include "Widget/PlannerWidgets.h"
#include "tests/support/fixtures/TemporaryFolder.h"
#include "tests/support/fixtures/WidgetFeeds.h"

namespace talvor {
namespace {

using testsupport::item;
using testsupport::wall;

std::vector<std::string> ids(const std::vector<WidgetData::Item>& items) {
    std::vector<std::string> out;
    for (const auto& i : items) out.emplace_back(i.id);
    return out;
}

TEST(FeedOperations, RegroupedMovesUpcomingItemsDueBeforeTheEntrysNextMidnight) {
    const auto ny = testsupport::zone("America/New_York");
    const icu::TimeZone& z = *ny;
    WidgetData feed;
    feed.updated = wall(z, 2025, 3, 8, 9);
    feed.today = {item("overdue", wall(z, 2025, 3, 1, 9)), item("t", wall(z, 2025, 3, 8, 23, 59))};
    // The items aren't in date order: those that move are appended after today's in the order they
    // have here, so sun-late ends up before sun-early. mon is due at exactly 00:00 on 10 March,
    // and the end of the entry's day is exclusive, so it moves only once the entry falls on 10
    // March.
    feed.upcoming = {item("sun-late", wall(z, 2025, 3, 9, 23, 59, 59)), item("mon", wall(z, 2025, 3, 10)),
                     item("sun-early", wall(z, 2025, 3, 9, 8)), item("tue", wall(z, 2025, 3, 11, 9))};
    feed.streak = WidgetData::Streak{1, 1, "2025-03-08", {}, ""};
    const struct {
        const char* name;
        double at;
        std::vector<std::string> today, upcoming;
    } cases[] = {
        {"the feed's own day",
         wall(z, 2025, 3, 8, 23, 59, 59),
         {"overdue", "t"},
         {"sun-late", "mon", "sun-early", "tue"}},
        {"the next midnight (a 23-hour day)",
         wall(z, 2025, 3, 9),
         {"overdue", "t", "sun-late", "sun-early"},
         {"mon", "tue"}},
        {"its last second", wall(z, 2025, 3, 9, 23, 59, 59), {"overdue", "t", "sun-late", "sun-early"}, {"mon", "tue"}},
        {"two days later", wall(z, 2025, 3, 10, 12), {"overdue", "t", "sun-late", "mon", "sun-early"}, {"tue"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const WidgetData regrouped = feed.regrouped(c.at, z);
        EXPECT_EQ(ids(regrouped.today), c.today);
        EXPECT_EQ(ids(regrouped.upcoming), c.upcoming);
        EXPECT_EQ(regrouped.streak, feed.streak);
        EXPECT_EQ(regrouped.updated, feed.updated);
    }
}

TEST(FeedOperations, WithoutRemovesTickedItemsFromBothListsAndNothingElse) {
    WidgetData feed;
    feed.today = {item("a", 1), item("caf\u00e9", 2), item("b", 3)};
    feed.upcoming = {item("a", 4), item("c", 5)};
    // The block carries the id a as the items do, yet hiding the item must leave the schedule as
    // it was.
    feed.schedule = {{0, {}, {{"study", 1, 2, "a", "#000000", false, "a", std::nullopt}}}};
    EXPECT_EQ(feed.without({}), feed);
    EXPECT_EQ(feed.without({"nobody"}), feed);
    // The stored id has its é as one code point and here it is e plus U+0301, so ids have to match
    // by canonical equivalence, not byte by byte.
    const WidgetData hidden = feed.without({"a", "cafe\u0301"});
    EXPECT_EQ(ids(hidden.today), std::vector<std::string>{"b"});
    EXPECT_EQ(ids(hidden.upcoming), std::vector<std::string>{"c"});
    EXPECT_EQ(hidden.schedule, feed.schedule);
}

TEST(FeedOperations, StreakWeekLifeAndKeys) {
    const auto ny = testsupport::zone("America/New_York");
    const icu::TimeZone& z = *ny;
    const double at = wall(z, 2025, 3, 10, 0, 30);  // the day after a 23-hour day
    WidgetData::Streak streak{3, 5, "2025-03-09", {{"2025-03-09", 2}, {"2025-03-10", 1}, {"2025-03-07", 5}}, ""};
    const auto week = streak.recent(at, z);
    ASSERT_EQ(week.size(), 7u);
    using Mark = WidgetData::Streak::Mark;
    // The marks run from 4 to 10 March, oldest first. A history value of 2 gives covered (9
    // March), the values 1 and 5 give streak, and a day without a value gives none.
    const Mark marks[] = {Mark::none, Mark::none, Mark::none, Mark::streak, Mark::none, Mark::covered, Mark::streak};
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(week[i].date, wall(z, 2025, 3, 4 + i));
        EXPECT_EQ(week[i].mark, marks[i]);
        EXPECT_EQ(week[i].isToday, i == 6);
    }
    for (const auto& day : WidgetData::Streak{}.recent(at, z)) EXPECT_EQ(day.mark, Mark::none);

    // At 00:30 the day before is formed from the instant: 9 March 00:30.
    EXPECT_TRUE(streak.isAlive(at, z));
    // 8 March is two calendar days back. Taking 86400 seconds from 00:30 on 10 March would land at
    // 23:30 on 8 March, because 9 March lost an hour, and would wrongly keep this streak alive.
    streak.lastDate = "2025-03-08";
    EXPECT_FALSE(streak.isAlive(at, z));
    // The count plays no part here: a count of 0 is still alive when the last date is today.
    streak = {0, 5, "2025-03-10", {}, ""};
    EXPECT_TRUE(streak.isAlive(at, z));

    const auto tokyo = testsupport::zone("Asia/Tokyo");
    // 23:30 in New York is 13:30 on the next day in Tokyo, so one instant has two keys.
    const double lateEvening = wall(z, 2025, 3, 7, 23, 30);
    EXPECT_EQ(WidgetData::Streak::key(lateEvening, z), "2025-03-07");
    EXPECT_EQ(WidgetData::Streak::key(lateEvening, *tokyo), "2025-03-08");
    EXPECT_EQ(WidgetData::Streak::key(wall(z, 12, 1, 2), z), "0012-01-02");
}

TEST(FeedOperations, SamplesAreBuiltAroundNow) {
    const auto ny = testsupport::zone("America/New_York");
    const icu::TimeZone& z = *ny;
    const double tenth = wall(z, 2025, 3, 10, 15);
    const WidgetData streak = WidgetData::streakSample(tenth, z);
    ASSERT_TRUE(streak.streak);
    EXPECT_EQ(streak.streak->lastDate, "2025-03-09");
    EXPECT_EQ(streak.streak->freezeNext, "2025-03-13");
    std::map<std::string, std::int64_t> hist;
    for (int day = 1; day <= 9; ++day) hist["2025-03-0" + std::to_string(day)] = day == 6 ? 2 : 1;
    EXPECT_EQ(streak.streak->hist, hist);

    const WidgetData schedule = WidgetData::scheduleSample(tenth, z);
    ASSERT_TRUE(schedule.schedule);
    EXPECT_EQ(schedule.schedule->at(0).day, wall(z, 2025, 3, 10));
    EXPECT_EQ(schedule.schedule->at(0).blocks.at(3).start, wall(z, 2025, 3, 10, 16));
    EXPECT_EQ(schedule.schedule->at(0).blocks.at(0).end, wall(z, 2025, 3, 10, 8, 50));

    const WidgetData due = WidgetData::sample(100);
    EXPECT_EQ(ids(due.today), (std::vector<std::string>{"1", "2"}));
    // sample() gets no time zone, so its days are plain steps of 86400 seconds: the fifth item is
    // due at 345700.
    EXPECT_EQ(due.upcoming.at(4).due, 100 + 4 * 86400);
    EXPECT_EQ(due.today.at(0).title, "Reading check: Gatsby ch. 7\u20139");
    EXPECT_EQ(WidgetData::timerSample(100).timer->endAt, 1222);
}

TEST(FeedOperations, ColourFromAFeedHexText) {
    const Color green{16 / 255.0, 185 / 255.0, 129 / 255.0, 1};
    const Color grey{0xaa / 255.0, 0xbb / 255.0, 0xcc / 255.0, 1};
    // Spaces around the text are dropped, Unicode ones too, but a newline isn't. After the # come
    // exactly three or six hex digits, and three are doubled, so #abc equals #aabbcc. The rows
    // with +, 0x and an inner space have six characters after the #, so a length check alone would
    // not refuse them.
    const struct {
        std::optional<std::string_view> text;
        std::optional<Color> expected;
    } cases[] = {
        {"#10B981", green},
        {"#10b981", green},
        {"  #10B981\t", green},
        {"\u00a0\u3000#10B981\u2009", green},
        {"#abc", grey},
        {"#aabbcc", grey},
        {"10B981", std::nullopt},
        {"#10B98", std::nullopt},
        {"#10B98100", std::nullopt},
        {"#GGGGGG", std::nullopt},
        {"#", std::nullopt},
        {"", std::nullopt},
        {std::nullopt, std::nullopt},
        {"#10B981\n", std::nullopt},
        {"#+0B981", std::nullopt},
        {"#0x10B9", std::nullopt},
        {"# 10B98", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text ? std::string(*c.text) : "absent");
        EXPECT_EQ(colorFromHex(c.text, HexSign::refused), c.expected);
    }
}

TEST(FeedOperations, LoadReadsOnlyAWholeRegularUTF8Feed) {
    testsupport::TemporaryFolder support;
    const auto file = WidgetData::file(support.path());
    EXPECT_FALSE(WidgetData::load(support.path()));
    WidgetData feed;
    feed.updated = 1741600000.5;
    feed.today = {item("a", 1, "Caf\u00e9")};
    testsupport::writeFeed(support.path(), feed);
    EXPECT_EQ(WidgetData::load(support.path()), feed);

    std::string text = feed.json();
    const auto rewrite = [&](const std::string& bytes) { std::ofstream(file, std::ios::binary) << bytes; };
    rewrite(text.substr(0, text.size() - 1));
    EXPECT_FALSE(WidgetData::load(support.path())) << "truncated";
    std::string latin1 = text;
    latin1.replace(latin1.find("\u00e9"), 2, "\xE9");
    rewrite(latin1);
    EXPECT_FALSE(WidgetData::load(support.path())) << "not UTF-8";
    // Spaces after the JSON value are still valid JSON, so only the size limit can refuse this
    // file; the next one is padded to exactly 8388608 bytes and must load.
    rewrite(text + std::string(8 * 1024 * 1024, ' '));
    EXPECT_FALSE(WidgetData::load(support.path())) << "over 8 MiB";
    rewrite(text + std::string(8 * 1024 * 1024 - text.size(), ' '));
    EXPECT_EQ(WidgetData::load(support.path()), feed) << "exactly 8 MiB";
    std::filesystem::remove(file);
    // Opening a FIFO for reading normally waits for a writer. The assert matters: if no FIFO were
    // made, the path would be missing and the next check would pass for that reason instead.
    ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    EXPECT_FALSE(WidgetData::load(support.path())) << "a FIFO, which must not block";
    std::filesystem::remove(file);
    std::filesystem::create_directory(file);
    EXPECT_FALSE(WidgetData::load(support.path())) << "a folder";
}

TEST(FeedOperations, TheBundleOffersTheControlOnlyWhereTheHostHasControls) {
    using namespace PlannerWidgets;
    EXPECT_EQ(kinds(false), (std::vector{kDueToday, kSchedule, kStudyTimer, kStreak}));
    EXPECT_EQ(kinds(true), (std::vector{kDueToday, kSchedule, kStudyTimer, kStreak, kStudyTimerControl}));
}

}  // namespace
}  // namespace talvor
