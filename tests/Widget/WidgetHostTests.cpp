#include "Widget/WidgetHost.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/fixtures/SteppedClock.h"
#include "tests/support/fixtures/TemporaryFolder.h"
#include "tests/support/fixtures/WidgetFeeds.h"

namespace talvor {
namespace {

using F = WidgetFamily;

// A host on the virtual loop whose wall clock starts at `start`, recording each drawing.
struct HostBench {
    HostBench(const char* zoneId, double start)
        : zone(testsupport::zone(zoneId)),
          clock(loop, start),
          host({WidgetEnvironment{support.path(), &clock, zone}, loop, icu::Locale("en_US"),
                [this](const ShownWidget& widget, const WidgetView& view) {
                    draws.push_back({widget.kind, now(), dump(view)});
                },
                [this](const std::string& line) { reloads.push_back(line); },
                [this](const std::string& line) { warnings.push_back(line); }}) {}

    double now() const { return since1970::seconds(clock.now()); }
    void advanceTo(double seconds) {
        loop.advance(morvane::MainLoop::Duration(static_cast<std::int64_t>(std::llround((seconds - now()) * 1000))));
    }
    bool drewAt(double seconds) const {
        return std::any_of(draws.begin(), draws.end(), [&](const Draw& d) { return std::abs(d.at - seconds) < 0.002; });
    }

    struct Draw {
        std::string kind;
        double at;
        std::string view;
    };
    morvane::MainLoop loop{morvane::MainLoop::Clock::virtualTime};
    testsupport::TemporaryFolder support;
    std::shared_ptr<const icu::TimeZone> zone;
    testsupport::LoopClock clock;
    std::vector<Draw> draws;
    std::vector<std::string> reloads;
    std::vector<std::string> warnings;
    WidgetHost host;
};

WidgetData signedIn(double now) {
    WidgetData feed;
    feed.updated = now;
    feed.signedIn = true;
    return feed;
}

// The timer's timeline ends where its run does: the countdown is drawn each second until then,
// the finished look at that date, and after it nothing moves until the day ends.
TEST(WidgetHost, RedrawsAtTheNextEntryDate) {
    const double start = testsupport::wall(*testsupport::zone("America/New_York"), 2025, 12, 15, 12, 0);
    HostBench b("America/New_York", start);
    WidgetData feed = WidgetData::timerSample(start);
    feed.timer->endAt = start + 600;
    testsupport::writeFeed(b.support.path(), feed);
    b.host.show({{"StudyTimer", F::systemMedium, 10, 20}, {"Clock", F::systemSmall, 0, 0}});
    ASSERT_EQ(b.host.shown().size(), 1u);
    ASSERT_EQ(b.draws.size(), 1u);
    EXPECT_EQ(b.host.nextWake(), start + 1);
    b.advanceTo(start + 599.5);
    EXPECT_EQ(b.draws.size(), 600u);
    EXPECT_EQ(b.draws.back().view.find("Time\u2019s up"), std::string::npos);
    b.advanceTo(start + 600);
    ASSERT_EQ(b.draws.size(), 601u);
    EXPECT_NE(b.draws.back().view.find("Time\u2019s up"), std::string::npos) << b.draws.back().view;
    EXPECT_EQ(b.host.nextWake(), testsupport::wall(*b.zone, 2025, 12, 16));
    EXPECT_EQ(b.reloads.size(), 1u);
}

// A button whose intent failed (a tick the Ticked folder would not take) says so on its widget
// for eight seconds, through reloads, and the widget then shows its view again; a kind that does
// not show is left alone.
TEST(WidgetHost, AFailedIntentShowsOnItsWidgetForEightSeconds) {
    const double start = testsupport::wall(*testsupport::zone("America/New_York"), 2025, 12, 15, 12, 0);
    HostBench b("America/New_York", start);
    WidgetData feed = signedIn(start);
    feed.today = {testsupport::item("a1", start + 3600, "Lab report")};
    testsupport::writeFeed(b.support.path(), feed);
    b.host.show({{"DueToday", F::systemMedium, 0, 0}});
    ASSERT_EQ(b.draws.size(), 1u);
    b.host.intentFailed("Schedule", "TickOffIntent");
    EXPECT_EQ(b.draws.size(), 1u);

    b.host.intentFailed("DueToday", "TickOffIntent");
    ASSERT_EQ(b.draws.size(), 2u);
    EXPECT_NE(b.draws[1].view.find("Couldn\u2019t tick that off"), std::string::npos) << b.draws[1].view;
    EXPECT_EQ(b.draws[1].view.find("Lab report"), std::string::npos) << b.draws[1].view;
    EXPECT_EQ(b.host.nextWake(), start + 8);
    b.host.reload("DueToday");  // as after the button's run
    ASSERT_EQ(b.draws.size(), 3u);
    EXPECT_NE(b.draws[2].view.find("Couldn\u2019t tick that off"), std::string::npos);
    b.advanceTo(start + 7.9);
    EXPECT_EQ(b.draws.size(), 3u);
    b.advanceTo(start + 8);
    ASSERT_EQ(b.draws.size(), 4u);
    EXPECT_NE(b.draws[3].view.find("Lab report"), std::string::npos) << b.draws[3].view;
    EXPECT_EQ(b.draws[3].view.find("Couldn\u2019t"), std::string::npos);

    b.host.intentFailed("DueToday", "UndoTickIntent");
    EXPECT_NE(b.draws.back().view.find("Couldn\u2019t undo the tick"), std::string::npos);
}

// A running countdown is drawn every second; the feed's change and the program's reload each
// draw at once, the reload only for a kind that shows.
TEST(WidgetHost, FeedChangesAndTheProgramsReloadsDrawAtOnce) {
    const double start = testsupport::wall(*testsupport::zone("America/New_York"), 2025, 12, 15, 12, 0);
    HostBench b("America/New_York", start);
    WidgetData feed = signedIn(start);
    feed.today = {testsupport::item("a1", start + 3600, "Lab report")};
    testsupport::writeFeed(b.support.path(), feed);
    b.host.show({{"DueToday", F::systemMedium, 0, 0}});
    ASSERT_EQ(b.draws.size(), 1u);
    EXPECT_NE(b.draws[0].view.find("Lab report"), std::string::npos);

    feed.today.push_back(testsupport::item("a2", start + 7200, "Essay draft"));
    testsupport::writeFeed(b.support.path(), feed);
    b.host.reloadAll();
    ASSERT_EQ(b.draws.size(), 2u);
    EXPECT_NE(b.draws[1].view.find("Essay draft"), std::string::npos);

    b.host.reload("Schedule");
    EXPECT_EQ(b.draws.size(), 2u);
    b.host.reload("DueToday");
    EXPECT_EQ(b.draws.size(), 3u);
    EXPECT_EQ(b.reloads.size(), 3u);
    EXPECT_EQ(b.reloads.back(), "widgets: reloaded DueToday at " + std::to_string(static_cast<long long>(start)));

    WidgetData running = WidgetData::timerSample(start);
    testsupport::writeFeed(b.support.path(), running);
    b.host.show({{"StudyTimer", F::systemSmall, 0, 0}});
    const std::size_t before = b.draws.size();
    EXPECT_EQ(b.host.nextWake(), start + 1);
    b.advanceTo(start + 3);
    EXPECT_EQ(b.draws.size(), before + 3);
}

// The program tells the kinds of one change in one reload: each kind shown is reloaded and
// drawn once, a kind named twice or not shown is passed over, and the other kinds stay as drawn.
TEST(WidgetHost, OneReloadOfSeveralKindsDrawsEachShownKindOnce) {
    const double start = testsupport::wall(*testsupport::zone("America/New_York"), 2025, 12, 15, 12, 0);
    HostBench b("America/New_York", start);
    WidgetData feed = signedIn(start);
    feed.today = {testsupport::item("a1", start + 3600, "Lab report")};
    testsupport::writeFeed(b.support.path(), feed);
    b.host.show({{"DueToday", F::systemMedium, 0, 0},
                 {"Schedule", F::systemMedium, 0, 200},
                 {"Streak", F::systemSmall, 0, 400}});
    b.draws.clear();
    b.reloads.clear();

    b.host.reload("DueToday Schedule DueToday Clock");
    std::vector<std::string> drawn;
    for (const auto& draw : b.draws) drawn.push_back(draw.kind);
    EXPECT_EQ(drawn, (std::vector<std::string>{"DueToday", "Schedule"}));
    const std::string at = " at " + std::to_string(static_cast<long long>(start));
    EXPECT_EQ(b.reloads,
              (std::vector<std::string>{"widgets: reloaded DueToday" + at, "widgets: reloaded Schedule" + at}));

    b.host.reload("Clock");
    b.host.reload("");
    EXPECT_EQ(b.draws.size(), 2u);
}

// A change of the feed comes both as the file's events and as the program's reload naming the
// kinds it touched, in either order: each kind shown reads the new feed once, the named ones
// at once, the others when the events settle. Events of a feed the kinds have all read, or
// several events of one change, reload nothing more; a change nobody names reloads every kind.
TEST(WidgetHost, TheFeedsEventsAndTheProgramsReloadReadEachChangeOnce) {
    const double start = testsupport::wall(*testsupport::zone("America/New_York"), 2025, 12, 15, 12, 0);
    HostBench b("America/New_York", start);
    WidgetData feed = signedIn(start);
    feed.today = {testsupport::item("a1", start + 3600, "Lab report")};
    testsupport::writeFeed(b.support.path(), feed);
    b.host.show({{"DueToday", F::systemMedium, 0, 0}, {"Streak", F::systemSmall, 0, 200}});
    const auto reloaded = [&] {
        std::vector<std::string> kinds;
        for (const std::string& line : b.reloads) kinds.push_back(line.substr(0, line.rfind(" at ")));
        b.reloads.clear();
        return kinds;
    };
    const auto settle = [&] { b.loop.advance(WidgetHost::kFeedSettle); };
    using Lines = std::vector<std::string>;
    reloaded();

    for (const bool eventsFirst : {false, true}) {
        feed.today.push_back(testsupport::item(eventsFirst ? "a3" : "a2", start + 7200, "Essay draft"));
        testsupport::writeFeed(b.support.path(), feed);
        if (eventsFirst) b.host.feedChanged();
        b.host.reload("DueToday");
        b.host.feedChanged();
        b.host.feedChanged();
        EXPECT_EQ(reloaded(), Lines{"widgets: reloaded DueToday"}) << eventsFirst;
        settle();
        EXPECT_EQ(reloaded(), Lines{"widgets: reloaded Streak"}) << eventsFirst;
    }
    // The same bytes again, and a change no reload names.
    testsupport::writeFeed(b.support.path(), feed);
    b.host.feedChanged();
    settle();
    EXPECT_EQ(reloaded(), Lines{});
    feed.updated = start + 60;
    testsupport::writeFeed(b.support.path(), feed);
    b.host.feedChanged();
    b.loop.advance(WidgetHost::kFeedSettle - morvane::MainLoop::Duration(1));
    EXPECT_EQ(reloaded(), Lines{});
    b.loop.advance(morvane::MainLoop::Duration(1));
    EXPECT_EQ(reloaded(), (Lines{"widgets: reloaded DueToday", "widgets: reloaded Streak"}));
    EXPECT_EQ(b.draws.back().kind, "Streak");
}

// Garbage, an oversized file and a FIFO each leave the last drawing and say so once; a good
// feed after them draws again.
TEST(WidgetHost, AFeedThatCannotBeReadKeepsTheLastDrawing) {
    const double start = testsupport::wall(*testsupport::zone("America/New_York"), 2025, 12, 15, 12, 0);
    HostBench b("America/New_York", start);
    WidgetData feed = signedIn(start);
    feed.today = {testsupport::item("a1", start + 3600, "Lab report")};
    testsupport::writeFeed(b.support.path(), feed);
    b.host.show({{"DueToday", F::systemSmall, 0, 0}});
    ASSERT_EQ(b.draws.size(), 1u);
    const std::filesystem::path file = WidgetData::file(b.support.path());
    const auto damage = [&](int how) {
        std::filesystem::remove(file);
        if (how == 0) std::ofstream(file) << "{\"updated\": nonsense";
        if (how == 1) {
            std::ofstream(file) << "{}";
            std::filesystem::resize_file(file, 100 * 1024 * 1024);
        }
        if (how == 2) {
            EXPECT_EQ(::mkfifo(file.c_str(), 0600), 0);
        }
    };
    for (int how = 0; how < 3; ++how) {
        SCOPED_TRACE(how);
        damage(how);
        b.host.reloadAll();
        b.host.reload("DueToday");
        EXPECT_EQ(b.draws.size(), 1u);
    }
    ASSERT_EQ(b.warnings.size(), 1u);
    EXPECT_NE(b.warnings[0].find("widget.json is not a feed"), std::string::npos) << b.warnings[0];
    std::filesystem::remove(file);
    testsupport::writeFeed(b.support.path(), feed);
    b.host.reloadAll();
    EXPECT_EQ(b.draws.size(), 2u);
    damage(0);
    b.host.reloadAll();
    EXPECT_EQ(b.warnings.size(), 2u);
}

// At the local day's first moment every kind is reloaded and drawn for the new day, also where
// that moment is 01:00 (Santiago's first day of summer time).
TEST(WidgetHost, ADayChangeReloadsInNewYorkAndSantiago) {
    struct Case {
        const char* zone;
        int year, month, day;
        int nextHour;  // the next day's first hour
    };
    const Case cases[] = {{"America/New_York", 2025, 12, 15, 0}, {"America/Santiago", 2025, 9, 6, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zone);
        const auto zone = testsupport::zone(c.zone);
        const double evening = testsupport::wall(*zone, c.year, c.month, c.day, 23, 59, 30);
        const double next = testsupport::wall(*zone, c.year, c.month, c.day + 1, c.nextHour, 0);
        HostBench b(c.zone, evening);
        WidgetData feed = signedIn(evening);
        feed.upcoming = {testsupport::item("t1", testsupport::wall(*zone, c.year, c.month, c.day + 1, 9, 0), "Vocab")};
        feed.streak = WidgetData::Streak{3, 5, "", {}, ""};
        testsupport::writeFeed(b.support.path(), feed);
        b.host.show({{"DueToday", F::systemSmall, 0, 0}, {"Streak", F::systemSmall, 200, 0}});
        EXPECT_EQ(b.host.nextWake(), next);
        const std::size_t reloads = b.reloads.size();
        b.advanceTo(next - 0.01);
        EXPECT_EQ(b.reloads.size(), reloads);
        b.advanceTo(next);
        EXPECT_TRUE(b.drewAt(next));
        EXPECT_EQ(b.reloads.size(), reloads + 2);
        // Tomorrow's item is today's now.
        EXPECT_NE(b.draws[b.draws.size() - 2].view.find("Vocab"), std::string::npos);
        EXPECT_GT(*b.host.nextWake(), next);
    }
}

}  // namespace
}  // namespace talvor
