/*
 * Checks how a planner snapshot becomes the feed file the widgets read, and which widgets are told
 * to reload. The first tests call WidgetFeed::make directly with a moment and a zone and look at
 * the items, schedule and timer it builds. The later ones tell a live feed one snapshot after
 * another and compare the reload messages and the file written in a temporary folder. A feed keeps
 * the last one it made and compares the next with it, so the order of the updates within a test
 * matters. Days and times are read in the zone handed over, mostly New York's.
 */
#include "App/Features/Mirrors/WidgetFeed.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "Morvane/JSON/JSONParser.h"
#include "Morvane/JSON/JSONValue.h"
#include "Morvane/Runtime/MainLoop.h"
#include "Platform/ShortQuote.h"
#include "tests/support/fixtures/DefaultZone.h"
#include "tests/support/fixtures/TemporaryFolder.h"
#include "tests/support/fixtures/WidgetFeeds.h"
#include "tests/support/program/Telling.h"
#include "tests/support/services/CallLog.h"
#include "tests/support/services/RecordingWidgetCenter.h"

namespace talvor {
namespace {

using morvane::JSONValue;

const char* const kSnapshot =
    R"({"signedIn":true,"locked":false,"classes":[{"id":"c","name":"Chemistry","color":"#10B981"}],
  "dueToday":0,"next":[],"focusMins":0,"items":[],
  "timer":{"state":"ready","running":false,"secs":1500,"total":1500,"endAt":0,"classId":"c","sessionTitle":"",
           "kind":"focus"}})";

// The feed of the snapshot at `now`, its facts read in `zone`.
WidgetData made(const std::optional<PlannerSnapshot>& snapshot, double now, std::shared_ptr<const icu::TimeZone> zone) {
    return WidgetFeed::make(snapshot, SnapshotFacts(snapshot, std::move(zone)), now);
}

// The snapshot with top-level keys or timer keys ("timer.kind") set from JSON texts.
PlannerSnapshot snapshot(const std::vector<std::pair<std::string, std::string>>& changes = {}) {
    // Parsed anew on each call, so changes made for one test never reach another.
    JSONValue value = morvane::JSONParser::parse(kSnapshot);
    // Values are JSON texts, not plain strings: a string needs its own quotes, such as
    // "\"break\"". The prefix "timer." is the one way into a nested object; other paths are taken
    // as top-level keys.
    for (const auto& [path, json] : changes) {
        JSONValue* target = &value;
        std::string key = path;
        if (path.starts_with("timer.")) {
            target = value.mutableMember("timer");
            key = path.substr(6);
        }
        target->mutableObject()->set(key, morvane::JSONParser::parse(json));
    }
    // Goes back through text and the real decoder, so a test gets what a page's message would
    // give. A change that no longer decodes throws here rather than leading to a puzzling failure
    // later.
    auto decoded = PlannerSnapshot::decode(value.description());
    if (!decoded) throw std::runtime_error("not a snapshot: " + value.description());
    return *decoded;
}

std::string item(const std::string& id, const std::string& due) {
    return R"({"id":")" + id + R"(","title":"T )" + id + R"(","dueDate":")" + due + R"(","classId":"c"})";
}

std::vector<std::string> ids(const std::vector<WidgetData::Item>& items) {
    std::vector<std::string> out;
    for (const auto& i : items) out.emplace_back(i.id);
    return out;
}

TEST(WidgetFeed, MakeSplitsTheItemsAtTheNextMidnight) {
    const auto ny = testsupport::zone("America/New_York");
    // 10:00 on the day New York's clocks go forward.
    const double now = testsupport::wall(*ny, 2025, 3, 9, 10);
    std::string items = "[" + item("late", "2025-03-08T09:00:00") + "," + item("tomorrow", "2025-03-10") + "," +
                        item("tonight", "2025-03-09T23:59:00") + "," + item("unreadable", "soon") + "," +
                        item("same1", "2025-03-09T12:00:00") + "," + item("same2", "2025-03-09T12:00:00");
    // u0 is due on 11 March and u14 on 25 March, so with "tomorrow" there are 16 upcoming items,
    // more than the feed takes.
    for (int i = 0; i < 15; ++i) items += "," + item("u" + std::to_string(i), "2025-03-" + std::to_string(11 + i));
    items += "]";
    const WidgetData feed = made(snapshot({{"items", items}}), now, ny);
    EXPECT_TRUE(feed.signedIn);
    EXPECT_EQ(feed.updated, now);
    // An overdue item counts as today's, the list is sorted by due time, and same1 and same2 keep
    // their order at the same time. The item due "soon" has no readable date and is in neither
    // list.
    EXPECT_EQ(ids(feed.today), (std::vector<std::string>{"late", "same1", "same2", "tonight"}));
    // Upcoming is cut to ten: "tomorrow" and then u0 to u8.
    ASSERT_EQ(feed.upcoming.size(), 10u);
    EXPECT_EQ(feed.upcoming[0].id, "tomorrow");
    // A date without a time is due at the start of that day in the feed's zone, and that midnight
    // already belongs to upcoming, not to today.
    EXPECT_EQ(feed.upcoming[0].due, testsupport::wall(*ny, 2025, 3, 10));
    EXPECT_EQ(feed.upcoming[9].id, "u8");
    EXPECT_EQ(feed.today[0].className, "Chemistry");
    EXPECT_EQ(feed.today[0].classColor, "#10B981");
    EXPECT_TRUE(feed.today[0].hasTime);
    EXPECT_FALSE(feed.today[3].hasTime);  // 23:59 is a date without a time
    ASSERT_TRUE(feed.schedule && feed.timer);
    // The snapshot has no schedule at all, yet a signed-in feed carries an empty one rather than
    // none.
    EXPECT_TRUE(feed.schedule->empty());

    // No snapshot, a locked planner and a signed-out one all give the same bare feed, with no
    // schedule or timer key. Its "updated" is 10:00 in New York, 14:00 UTC.
    for (const auto& signedOut : {std::optional<PlannerSnapshot>(), std::optional(snapshot({{"locked", "true"}})),
                                  std::optional(snapshot({{"signedIn", "false"}}))}) {
        const WidgetData out = made(signedOut, now, ny);
        EXPECT_EQ(out.json(), R"({"updated":1741528800,"signedIn":false,"today":[],"upcoming":[]})");
    }
}

TEST(WidgetFeed, MakeTurnsBlockMinutesIntoMomentsOnTheirDay) {
    const auto ny = testsupport::zone("America/New_York");
    const icu::TimeZone& z = *ny;
    const std::string block = R"({"kind":"period","title":"Chem","color":"#10B981","done":false,"classId":"",
                                  "assignmentId":"")";
    // Minutes are counted on the wall clock of the block's day. 1440 is the next midnight, and
    // 1500 lies beyond it. The first block ends before it starts, which the feed passes on as it
    // is. The day called "someday" cannot be read and is left out.
    const std::string schedule = R"([{"date":"2025-03-09","labels":["Day B"],"items":[)" + block +
                                 R"(,"s":1440,"e":1439},)" + block +
                                 R"(,"s":150,"e":1500}]},{"date":"someday","labels":[],"items":[]}])";
    const WidgetData feed = made(snapshot({{"schedule", schedule}}), testsupport::wall(z, 2025, 3, 9, 1), ny);
    ASSERT_EQ(feed.schedule->size(), 1u);
    const auto& day = feed.schedule->at(0);
    EXPECT_EQ(day.day, testsupport::wall(z, 2025, 3, 9));
    EXPECT_EQ(day.blocks.at(0).start, testsupport::wall(z, 2025, 3, 10));
    // 1439 minutes is 23:59 on the clock. Added to midnight as elapsed time it would give 00:59
    // the next day, since this day has just 23 hours.
    EXPECT_EQ(day.blocks.at(0).end, testsupport::wall(z, 2025, 3, 9, 23, 59));
    EXPECT_EQ(day.blocks.at(1).start, testsupport::wall(z, 2025, 3, 9, 3));  // 02:30 does not exist that night
    // 1500 would be 01:00 on 10 March; the end is held at midnight.
    EXPECT_EQ(day.blocks.at(1).end, testsupport::wall(z, 2025, 3, 10));
    EXPECT_EQ(day.blocks.at(1).classId, WidgetData::Text(""));
}

TEST(WidgetFeed, MakeCopiesTheTimer) {
    const auto ny = testsupport::zone("America/New_York");
    // A running timer is described by endAt, turned from milliseconds into seconds (1741600000500
    // gives 1741600000.5), and its secsLeft is 0 although the snapshot has 1500. An endAt of 0
    // means none. A timer that is not running gives its seconds and drops endAt. The kind is
    // compared with regard to case, so "Break" is not a break.
    const struct {
        std::vector<std::pair<std::string, std::string>> timer;
        double secsLeft;
        std::optional<double> endAt;
        bool isBreak;
    } cases[] = {
        {{{"timer.running", "true"}, {"timer.endAt", "0"}}, 0, std::nullopt, false},
        {{{"timer.running", "true"}, {"timer.endAt", "1741600000500"}, {"timer.kind", R"("break")"}},
         0,
         1741600000.5,
         true},
        {{{"timer.running", "false"}, {"timer.secs", "700"}, {"timer.endAt", "1741600000500"}},
         700,
         std::nullopt,
         false},
        {{{"timer.kind", R"("Break")"}}, 1500, std::nullopt, false},
    };
    for (const auto& c : cases) {
        auto changes = c.timer;
        changes.emplace_back("presets", R"([{"mins":25,"label":"a"},{"mins":50,"label":"b"}])");
        const WidgetData feed = made(snapshot(changes), 1741500000, ny);
        ASSERT_TRUE(feed.timer);
        EXPECT_EQ(feed.timer->secsLeft, c.secsLeft);
        EXPECT_EQ(feed.timer->endAt, c.endAt);
        EXPECT_EQ(feed.timer->isBreak, c.isBreak);
        EXPECT_EQ(feed.timer->className, "Chemistry");
        // Presets are reduced to their minutes; the labels do not reach the feed.
        EXPECT_EQ(feed.timer->presets, (std::vector<std::int64_t>{25, 50}));
    }
}

struct Fixture {
    morvane::MainLoop loop{morvane::MainLoop::Clock::virtualTime};
    testsupport::CallLog log{loop};
    testsupport::RecordingWidgetCenter widgets{log};
    testsupport::TemporaryFolder folder;
    // Two levels below the temporary folder, neither of which exists yet, so the first write has
    // to make both.
    std::filesystem::path support = folder.path() / "data" / "Talvor Planner";
    testsupport::SteppedClock clock{1741600000};
    WidgetFeed feed{{clock, widgets, support}};

    std::vector<std::string> update(const std::optional<PlannerSnapshot>& snapshot) {
        testsupport::tell(feed, snapshot, testsupport::zone("America/New_York"));
        // Moves the clock on after each update, so a later feed could be told from the first by
        // its "updated". It also undoes a time the test set itself: a test that needs another
        // moment must set the clock again before every update.
        clock.set(1741600000 + 60);
        return log.take();
    }
    std::optional<WidgetData> file() const { return WidgetData::load(support); }
};

// The host told, one line a message: "DueToday Schedule" is one reload of both kinds.
std::vector<std::string> reloads(std::initializer_list<const char*> kinds) {
    // The stamp is always @0 because no test here advances the loop. The control has a call of its
    // own; the other kinds go through reloadTimelines.
    std::vector<std::string> out;
    for (const char* kind : kinds)
        out.push_back(std::string("@0 widgets.") +
                      (std::string_view(kind) == "StudyTimerControl" ? "reloadControls " : "reloadTimelines ") + kind);
    return out;
}

TEST(WidgetFeed, UpdateWritesAndReloadsOnlyWhatChanged) {
    Fixture f;
    const auto all = reloads({"DueToday Schedule", "Streak", "StudyTimer", "StudyTimerControl"});
    const PlannerSnapshot first = snapshot({{"items", "[" + item("a", "2025-03-12") + "]"}});
    // Nothing was made before, so every kind counts as changed.
    EXPECT_EQ(f.update(first), all);
    const auto written = f.file();
    ASSERT_TRUE(written);
    EXPECT_EQ(*written, *f.feed.last());
    struct stat status {};
    ASSERT_EQ(::stat(WidgetData::file(f.support).c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(f.support.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);
    // The parent folder was made by the same write and must be as closed to others as the support
    // folder.
    ASSERT_EQ(::stat(f.support.parent_path().c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);

    // Nothing the feed carries changed: no write, the first "updated" stays.
    PlannerSnapshot same = first;
    // focusMins is part of the snapshot but not of the feed, so a change in it alone must not
    // reach the widgets.
    same.focusMins = 30;
    EXPECT_TRUE(f.update(same).empty());
    // The clock already stands 60 seconds later, so a rewrite would show here.
    EXPECT_EQ(f.file()->updated, 1741600000);

    // From here each snapshot builds on the one before, so exactly one part differs at a time and
    // the reloads name that part's widgets.
    PlannerSnapshot streak = first;
    streak.streak = WidgetData::Streak{1, 1, "2025-03-10", {{"2025-03-10", 1}}, ""};
    EXPECT_EQ(f.update(streak), reloads({"Streak"}));
    EXPECT_EQ(f.file()->streak, streak.streak);
    PlannerSnapshot timer = streak;
    timer.timer.state = "paused";
    EXPECT_EQ(f.update(timer), reloads({"StudyTimer", "StudyTimerControl"}));
    PlannerSnapshot added = timer;
    // A copy under another id. An item changes both the list of due work and the schedule's
    // widget, which share one message.
    added.items.push_back(added.items[0]);
    added.items.back().id = "b";
    EXPECT_EQ(f.update(added), reloads({"DueToday Schedule"}));
    // Signing out empties every part, so all kinds are reloaded.
    EXPECT_EQ(f.update(std::nullopt), all);
    EXPECT_FALSE(f.file()->signedIn);
}

// The same snapshot after midnight makes a new feed: tomorrow's item is due today now.
TEST(WidgetFeed, TheSameSnapshotMakesANewFeedOnTheNextDay) {
    Fixture f;
    // The fixture's clock starts at 05:46:40 on 10 March in New York, so 09:00 on 11 March is
    // tomorrow.
    const PlannerSnapshot first = snapshot({{"items", "[" + item("a", "2025-03-11T09:00:00") + "]"}});
    EXPECT_EQ(f.update(first).size(), 4u);
    EXPECT_TRUE(f.update(first).empty());
    EXPECT_EQ(ids(f.file()->upcoming), std::vector<std::string>{"a"});
    // Half an hour past midnight. The snapshot is the same, but the item moves from upcoming to
    // today, and that difference alone brings the reload.
    f.clock.set(testsupport::wall(*testsupport::zone("America/New_York"), 2025, 3, 11, 0, 30));
    EXPECT_EQ(f.update(first), reloads({"DueToday Schedule"}));
    EXPECT_EQ(ids(f.file()->today), std::vector<std::string>{"a"});
    EXPECT_TRUE(f.file()->upcoming.empty());
}

// The process's zone is Auckland's, a day ahead; the feed is told in New York's. New York's
// midnight makes a new feed though Auckland's day goes on, and the items fall on New York's days.
TEST(WidgetFeed, ItsDaysAreThoseOfTheZoneItIsHanded) {
    // Declared before the fixture, so the feed is made and told while the process is in Auckland's
    // zone.
    testsupport::DefaultZone process("Pacific/Auckland");
    Fixture f;
    const auto newYork = testsupport::zone("America/New_York");
    const PlannerSnapshot first = snapshot({{"items", "[" + item("a", "2025-03-11T09:00:00") + "]"}});
    // 16:00 on 11 March in Auckland, while the later moment, 00:30 in New York, is 17:30 there on
    // the same day. A feed using the process's zone would see no new day between the two updates.
    f.clock.set(testsupport::wall(*newYork, 2025, 3, 10, 23, 0));
    EXPECT_EQ(f.update(first).size(), 4u);
    EXPECT_EQ(ids(f.file()->upcoming), std::vector<std::string>{"a"});
    f.clock.set(testsupport::wall(*newYork, 2025, 3, 11, 0, 30));
    EXPECT_EQ(f.update(first), reloads({"DueToday Schedule"}));
    EXPECT_EQ(ids(f.file()->today), std::vector<std::string>{"a"});
}

TEST(WidgetFeed, AFeedThatCannotBeWrittenWaitsForTheNextChange) {
    Fixture f;
    // A file where the support folder should be: no folder can be made there, also as root.
    std::filesystem::create_directories(f.support.parent_path());
    std::ofstream(f.support) << "in the way";
    const PlannerSnapshot first = snapshot();
    // The widgets are told to reload even though the write failed.
    EXPECT_EQ(f.update(first).size(), 4u);
    std::filesystem::remove(f.support);
    // The same snapshot is compared with the last feed made, not with the file, so it is not
    // written again even now that the folder can be made.
    EXPECT_TRUE(f.update(first).empty());
    EXPECT_FALSE(f.file());
    PlannerSnapshot changed = first;
    changed.timer.state = "paused";
    // A changed timer touches two kinds, StudyTimer and its control, but the file is written
    // whole, with the parts that failed before.
    EXPECT_EQ(f.update(changed).size(), 2u);
    ASSERT_TRUE(f.file());
    EXPECT_EQ(f.file()->timer->state, "paused");
}

// Runaway titles and names (3.5 M CJK characters, 10.5 MB each) are cut as a shown text is,
// so the feed stays one the widgets read.
TEST(WidgetFeed, HugeTitlesAreCutAsShownTextsAre) {
    Fixture f;
    std::string huge;
    for (int n = 0; n < 3'500'000; ++n) huge += "\u4E00";
    // The expected text comes from the function and limit that shown texts use, so the test
    // follows if that limit changes.
    const std::string cut = shortQuote(huge, kLongestShownText);
    PlannerSnapshot planner = snapshot({{"items", "[" + item("a", "2025-03-10T15:00:00") + "]"}});
    // Set on the decoded snapshot, so the decoder has no part in the cutting seen below.
    planner.items[0].title = huge;
    planner.classes[0].name = huge;
    planner.timer.sessionTitle = huge;
    PlannerSnapshot::ScheduleDay day;
    day.date = "2025-03-10";
    // From 10:00 to 11:00, in minutes after midnight, on the day the fixture's clock stands at.
    day.items.push_back({"study", 600, 660, huge, "#fff", false, "c", "a"});
    planner.schedule = {day};
    f.update(planner);
    const std::optional<WidgetData> read = f.file();
    ASSERT_TRUE(read);
    ASSERT_EQ(read->today.size(), 1u);
    EXPECT_EQ(read->today[0].title, cut);
    // The item and the timer both name class "c", so its one huge name reaches the feed in two
    // places and must be cut in each.
    EXPECT_EQ(read->today[0].className, cut);
    EXPECT_EQ(read->timer->sessionTitle, cut);
    EXPECT_EQ(read->timer->className, cut);
    ASSERT_EQ(read->schedule->size(), 1u);
    ASSERT_EQ(read->schedule->front().blocks.size(), 1u);
    EXPECT_EQ(read->schedule->front().blocks[0].title, cut);
}

TEST(WidgetFeed, WithoutControlsTheControlIsNotReloaded) {
    Fixture f;
    // The second argument makes a widget center without controls. It writes to the fixture's log,
    // and the fixture's own feed is never told, so the lines below come from the feed made here.
    testsupport::RecordingWidgetCenter widgets(f.log, false);
    WidgetFeed feed({f.clock, widgets, f.support});
    testsupport::tell(feed, snapshot(), testsupport::zone("UTC"));
    EXPECT_EQ(f.log.take(), reloads({"DueToday Schedule", "Streak", "StudyTimer"}));
}

}  // namespace
}  // namespace talvor
