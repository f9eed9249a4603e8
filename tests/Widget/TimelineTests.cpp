/*
 * Checks which entries each widget's provider puts in its timeline and when it asks to be run
 * again. OnDay supplies a feed file and tick notes in a temporary folder, a clock set by hand and
 * the zone of one day, and a provider reaches them through its environment. The due, schedule and
 * streak tests repeat on each day in kDays, writing a feed, asking for a timeline and comparing
 * the entry dates. The last test runs the providers through HeadlessWidgetCenter and reads its
 * log.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Shared/WidgetTicks.h"
#include "Widget/DueProvider.h"
#include "Widget/HeadlessWidgetCenter.h"
#include "Widget/ScheduleProvider.h"
#include "Widget/StreakProvider.h"
#include "Widget/TimerProvider.h"
#include "tests/support/fixtures/TemporaryFolder.h"
#include "tests/support/fixtures/WidgetFeeds.h"

namespace talvor {
namespace {

using testsupport::item;

// The day every timeline is made on: an ordinary one, and daylight-saving days of both
// hemispheres (Santiago's 7 September 2025 starts at 01:00).
struct Day {
    const char* zone;
    int year, month, day;
};
// In New York 9 March 2025 has 23 hours and 2 November 25, so the expected midnights and hours
// can't be had by adding 86400 seconds; at() takes them from the calendar.
const Day kDays[] = {
    {"America/New_York", 2025, 3, 12},
    {"America/New_York", 2025, 3, 9},
    {"America/New_York", 2025, 11, 2},
    {"America/Santiago", 2025, 9, 7},
};

// One day's timelines, made on real files in a temporary support folder.
struct OnDay {
    explicit OnDay(const Day& d) : day(d), zone(testsupport::zone(d.zone)) {}

    // The local wall time on the day, `days` later.
    double at(int hour, int minute = 0, int second = 0, int days = 0) const {
        return testsupport::wall(*zone, day.year, day.month, day.day + days, hour, minute, second);
    }
    // Tests set the clock after a provider is made and expect it to follow, so the environment has
    // to share this clock and not hold a reading of it.
    WidgetEnvironment environment() const { return testsupport::environment(support.path(), clock, zone); }
    // Writes a note as if the id had been ticked age seconds before the clock's present time, so
    // the clock must be set first. The clock counts nanoseconds, hence the 1e9, and the note's
    // time counts from kReferenceDate. In the due test a note in file() hides its item, and one in
    // doneFile() raises the undo bar while it is fresh.
    void tick(const std::string& id, double age, bool done = false) const {
        const WidgetTicks ticks(support.path());
        std::filesystem::create_directories(ticks.folder());
        const WidgetTicks::Note note{"title " + id,
                                     clock.now().time_since_epoch().count() / 1e9 - age - WidgetTicks::kReferenceDate};
        std::ofstream(done ? ticks.doneFile(id) : ticks.file(id), std::ios::binary) << note.json();
    }

    Day day;
    std::shared_ptr<const icu::TimeZone> zone;
    testsupport::TemporaryFolder support;
    testsupport::SteppedClock clock;
};

template <class Entry>
std::vector<double> dates(const Timeline<Entry>& timeline) {
    std::vector<double> out;
    for (const Entry& entry : timeline.entries) out.push_back(entry.date);
    return out;
}

std::vector<std::string> ids(const std::vector<WidgetData::Item>& items) {
    std::vector<std::string> out;
    for (const auto& i : items) out.emplace_back(i.id);
    return out;
}

std::string name(const Day& d) {
    return std::string(d.zone) + " " + std::to_string(d.year) + "-" + std::to_string(d.month) + "-" +
           std::to_string(d.day);
}

TEST(DueTimeline, EntriesAtNowTheTwoMidnightsAndTheUndoEnd) {
    for (const Day& d : kDays) {
        SCOPED_TRACE(name(d));
        OnDay on(d);
        const double now = on.at(10);
        const double midnight1 = on.at(0, 0, 0, 1), midnight2 = on.at(0, 0, 0, 2);
        on.clock.set(now);
        const DueProvider provider(on.environment());

        // No file: three entries without data, asked again after the second midnight.
        auto timeline = provider.timeline({});
        EXPECT_EQ(dates(timeline), (std::vector{now, midnight1, midnight2}));
        // With entries for both midnights the widget can turn over twice without another run, so
        // the next one is asked for only after the second.
        EXPECT_EQ(timeline.policy, ReloadPolicy::after(midnight2));
        for (const auto& entry : timeline.entries) EXPECT_FALSE(entry.data || entry.undo);

        WidgetData feed;
        feed.updated = now;
        feed.signedIn = true;
        // p and q get ticks and vanish from the lists, while x and y stay. y is due tomorrow, so
        // the entry at the first midnight regroups it from upcoming into today.
        feed.today = {item("x", on.at(9)), item("p", on.at(11))};
        feed.upcoming = {item("y", on.at(9, 0, 0, 1)), item("q", on.at(9, 0, 0, 1))};
        testsupport::writeFeed(on.support.path(), feed);
        on.tick("p", 30);
        on.tick("q", 30);
        timeline = provider.timeline({});
        ASSERT_EQ(timeline.entries.size(), 3u);
        EXPECT_EQ(ids(timeline.entries[0].data->today), std::vector<std::string>{"x"});
        EXPECT_EQ(ids(timeline.entries[0].data->upcoming), std::vector<std::string>{"y"});
        EXPECT_EQ(ids(timeline.entries[1].data->today), (std::vector<std::string>{"x", "y"}));
        EXPECT_EQ(ids(timeline.entries[2].data->today), (std::vector<std::string>{"x", "y"}));
        EXPECT_FALSE(timeline.entries[0].undo);
        EXPECT_EQ(ids(provider.snapshot({}).data->today), std::vector<std::string>{"x"});

        // A fresh tick: its bar on the first entry, the same lists without it 10 s after the tick.
        on.tick("x", 3, true);
        timeline = provider.timeline({});
        // The tick is 3 s old, so 7 of the bar's 10 s are left.
        EXPECT_EQ(dates(timeline), (std::vector{now, now + 7, midnight1, midnight2}));
        ASSERT_TRUE(timeline.entries[0].undo);
        EXPECT_EQ(timeline.entries[0].undo->id, "x");
        EXPECT_EQ(timeline.entries[1].data, timeline.entries[0].data);
        EXPECT_FALSE(timeline.entries[1].undo);
        EXPECT_EQ(provider.snapshot({}).undo, timeline.entries[0].undo);

        // Overwrites the note with one 12 s old, past the bar's 10 s, so the extra entry goes as
        // well.
        on.tick("x", 12, true);
        timeline = provider.timeline({});
        EXPECT_EQ(dates(timeline), (std::vector{now, midnight1, midnight2}));
        EXPECT_FALSE(timeline.entries[0].undo);

        // Five seconds before midnight the bar would end after it: the midnight's entry ends it,
        // and no entry with the old day's lists follows.
        const double late = midnight1 - 5;
        on.clock.set(late);
        // A tick 2 s old at 5 s before midnight would end its bar at midnight plus 3 s.
        on.tick("x", 2, true);
        timeline = provider.timeline({});
        EXPECT_EQ(dates(timeline), (std::vector{late, midnight1, midnight2}));
        EXPECT_TRUE(timeline.entries[0].undo);

        // The gallery shows the sample, without an undo bar.
        EXPECT_EQ(ids(provider.snapshot({.isPreview = true}).data->today), (std::vector<std::string>{"1", "2"}));
        EXPECT_FALSE(provider.snapshot({.isPreview = true}).undo);
        EXPECT_EQ(provider.placeholder({}).data->upcoming.size(), 5u);
    }
}

TEST(ScheduleTimeline, EntriesAtEachStartAndEndStillToComeToday) {
    for (const Day& d : kDays) {
        SCOPED_TRACE(name(d));
        OnDay on(d);
        const double now = on.at(8, 10);
        on.clock.set(now);
        const ScheduleProvider provider(on.environment());
        const auto block = [](double start, double end) {
            return WidgetData::ScheduleDay::Block{"period", start, end, "Math", "#6366F1", false, "", std::nullopt};
        };
        auto timeline = provider.timeline({});
        EXPECT_EQ(dates(timeline), std::vector{now});
        EXPECT_FALSE(timeline.entries[0].data);
        // Unlike the due list, the schedule plans only as far as the next midnight.
        EXPECT_EQ(timeline.policy, ReloadPolicy::after(on.at(0, 0, 0, 1)));

        WidgetData feed;
        feed.updated = now;
        // At 08:10 the 08:00 start is past, 08:50 is both an end and a start but makes one entry,
        // and tomorrow's block adds none.
        feed.schedule = {{on.at(0), {}, {block(on.at(8), on.at(8, 50)), block(on.at(8, 50), on.at(9, 40))}},
                         {on.at(0, 0, 0, 1), {}, {block(on.at(8, 0, 0, 1), on.at(9, 0, 0, 1))}}};
        testsupport::writeFeed(on.support.path(), feed);
        // A preview timeline still reads the file; it is the snapshot that switches to the sample.
        EXPECT_EQ(dates(provider.timeline({.isPreview = true})), (std::vector{now, on.at(8, 50), on.at(9, 40)}));

        // A block starting now gives only its end; one ending now gives nothing.
        feed.schedule = {{on.at(0), {}, {block(now, on.at(9)), block(on.at(7), now)}}};
        testsupport::writeFeed(on.support.path(), feed);
        EXPECT_EQ(dates(provider.timeline({})), (std::vector{now, on.at(9)}));

        // 30 blocks with 60 distinct edges: the entry at now and the 40 earliest.
        feed.schedule = std::vector{WidgetData::ScheduleDay{on.at(0), {}, {}}};
        // The edges fall on each minute from 09:00 to 09:59 without repeats: block 0 runs from
        // 09:00 to 09:01, block 29 from 09:58 to 09:59. The earliest 40 end at 09:39, and the
        // entry at now makes 41.
        for (int i = 0; i < 30; ++i) feed.schedule->at(0).blocks.push_back(block(on.at(9, 2 * i), on.at(9, 2 * i + 1)));
        testsupport::writeFeed(on.support.path(), feed);
        timeline = provider.timeline({});
        ASSERT_EQ(timeline.entries.size(), 41u);
        EXPECT_EQ(timeline.entries.back().date, on.at(9, 39));
        EXPECT_EQ(provider.snapshot({.isPreview = true}).data->schedule->at(0).labels,
                  std::vector<WidgetData::Text>{"Day B"});
    }
}

TEST(StreakTimeline, EntriesAtTheChangeHoursAndMidnights) {
    for (const Day& d : kDays) {
        SCOPED_TRACE(name(d));
        OnDay on(d);
        const StreakProvider provider(on.environment());
        const double midnight1 = on.at(0, 0, 0, 1), midnight2 = on.at(0, 0, 0, 2);
        // The streak's wording changes at 21:00, so each day needs an entry there besides the one
        // at midnight.
        const double change1 = on.at(21), change2 = on.at(21, 0, 0, 1);
        WidgetData feed;
        // Long lapsed on each of the days, yet the entries keep the stored count of 5: judging
        // whether the streak is live is left to the view.
        feed.streak = WidgetData::Streak{5, 9, "2025-01-01", {}, ""};
        testsupport::writeFeed(on.support.path(), feed);
        // An instant equal to now isn't listed twice: at exactly 21:00 the first entry stands for
        // the change, and at 23:30 today's change is already past.
        const struct {
            double now;
            std::vector<double> dates;
        } cases[] = {
            {on.at(10), {on.at(10), change1, midnight1, change2, midnight2}},
            {change1, {change1, midnight1, change2, midnight2}},
            {on.at(23, 30), {on.at(23, 30), midnight1, change2, midnight2}},
        };
        for (const auto& c : cases) {
            on.clock.set(c.now);
            const auto timeline = provider.timeline({});
            EXPECT_EQ(dates(timeline), c.dates);
            EXPECT_EQ(timeline.policy, ReloadPolicy::after(midnight2));
            for (const auto& entry : timeline.entries) EXPECT_EQ(entry.data->streak->count, 5);
        }
    }
}

TEST(TimerTimeline, AnEntryAtTheEndWhenTheTimerEndsLater) {
    OnDay on(kDays[0]);
    const double now = on.at(10);
    on.clock.set(now);
    const TimerProvider provider(on.environment());
    WidgetData feed;
    feed.timer = WidgetData::timerSample(now).timer;
    // The end decides, not the state: an end later than now adds one entry, even for a paused
    // timer, while an end that is past, equal to now or absent adds none.
    const struct {
        const char* state;
        std::optional<double> endAt;
        std::vector<double> dates;
    } cases[] = {
        {"running", now - 1, {now}},
        {"running", now, {now}},
        {"running", now + 600, {now, now + 600}},
        {"paused", now + 600, {now, now + 600}},
        {"running", std::nullopt, {now}},
    };
    for (const auto& c : cases) {
        feed.timer->state = c.state;
        feed.timer->endAt = c.endAt;
        testsupport::writeFeed(on.support.path(), feed);
        const auto timeline = provider.timeline({.isPreview = true});
        EXPECT_EQ(dates(timeline), c.dates);
        // never() sets no time for another run, so after a change to the feed the reload has to be
        // requested, as reloadTimelines does.
        EXPECT_EQ(timeline.policy, ReloadPolicy::never());
        EXPECT_EQ(timeline.entries[0].data, feed);
    }
    // The gallery's snapshot is the sample, whatever the file holds.
    EXPECT_EQ(provider.snapshot({.isPreview = true}).data->timer->className, "AP Chemistry");
    EXPECT_EQ(provider.snapshot({}).data, feed);

    // Negative seconds show as 0:00. Hours appear from 3600 on, and the minutes are then padded:
    // 3725 is 1 h, 2 min and 5 s, so 1:02:05.
    const struct {
        std::int64_t seconds;
        const char* text;
    } clocks[] = {{-5, "0:00"},    {0, "0:00"},       {59, "0:59"},      {600, "10:00"},
                  {3599, "59:59"}, {3600, "1:00:00"}, {3725, "1:02:05"}, {36000, "10:00:00"}};
    for (const auto& c : clocks) EXPECT_EQ(TimerWidgetView::clockText(c.seconds), c.text) << c.seconds;
}

// At these instants the nanosecond count, carried whole through a double, lands a step below
// and a step above the seconds the feed holds.
TEST(Timelines, TheFirstEntryIsNowExactlyAndWhatEndsNowMakesNoEntry) {
    OnDay on(kDays[0]);
    for (const double now : {1741790000.009, 1741790000.046}) {
        SCOPED_TRACE(std::to_string(now));
        on.clock.set(now);
        WidgetData feed;
        feed.updated = now;
        feed.schedule = {{on.at(0), {}, {{"period", now - 600, now, "Math", "#6366F1", false, "", std::nullopt}}}};
        feed.timer = WidgetData::timerSample(now).timer;
        feed.timer->endAt = now;
        feed.streak = WidgetData::Streak{5, 9, "2025-01-01", {}, ""};
        testsupport::writeFeed(on.support.path(), feed);
        // The block and the timer both end at exactly now. If the provider's now came out a step
        // low, those ends would seem still to come and add a second entry; a step high, and the
        // first date would differ from the one expected.
        EXPECT_EQ(dates(ScheduleProvider(on.environment()).timeline({})), std::vector{now});
        EXPECT_EQ(dates(TimerProvider(on.environment()).timeline({})), std::vector{now});
        EXPECT_EQ(DueProvider(on.environment()).timeline({}).entries.at(0).date, now);
        EXPECT_EQ(StreakProvider(on.environment()).timeline({}).entries.at(0).date, now);
    }
}

TEST(HeadlessWidgetCenter, AReloadRunsThatKindsProviderAndLogsItsInstant) {
    OnDay on(kDays[0]);
    std::vector<std::string> log;
    HeadlessWidgetCenter center(on.environment(), [&](const std::string& line) { log.push_back(line); });
    // Set after the center is made, and the log shows this time, so a reload reads the clock anew.
    on.clock.set(1741790000.5);
    EXPECT_TRUE(center.offersControls());
    center.reloadTimelines({"DueToday"});
    EXPECT_EQ(log, std::vector<std::string>{"widgets: reloaded DueToday at 1741790000.5"});
    ASSERT_TRUE(center.dueToday());
    EXPECT_EQ(center.dueToday()->entries.at(0).date, 1741790000.5);
    EXPECT_FALSE(center.schedule() || center.streak() || center.studyTimer());

    on.clock.set(1741790001);
    // Clock is none of the center's kinds and leaves no line in the log; the others appear in the
    // order asked for.
    center.reloadTimelines({"Schedule", "StudyTimer", "Streak", "Clock"});
    center.reloadControls("StudyTimerControl");
    EXPECT_EQ(log, (std::vector<std::string>{
                       "widgets: reloaded DueToday at 1741790000.5", "widgets: reloaded Schedule at 1741790001",
                       "widgets: reloaded StudyTimer at 1741790001", "widgets: reloaded Streak at 1741790001",
                       "widgets: reloaded control StudyTimerControl at 1741790001"}));
    EXPECT_TRUE(center.schedule() && center.streak() && center.studyTimer());
    // Reloading other kinds leaves the earlier timeline in place, with its old date.
    EXPECT_EQ(center.dueToday()->entries.at(0).date, 1741790000.5);
}

}  // namespace
}  // namespace talvor
