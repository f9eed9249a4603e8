/*
 * Checks the dock's badge and menu against snapshots of a fake planner page, at a fixed 09:00 on
 * 10 March 2026 in Berlin. A test posts a snapshot, the fixture passes it on to the dock, and the
 * test reads the tile's label or the menu's lines. Choosing an item runs its action, and the calls
 * it makes land as lines in one shared log. Taking the log empties it, so lines left from an
 * earlier step would otherwise mix into the next comparison.
 */
#include "App/Features/Dock/DockFeatures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/fixtures/DefaultZone.h"
#include "tests/support/fixtures/LocalInstant.h"
#include "tests/support/fixtures/SteppedClock.h"
#include "tests/support/fixtures/WidgetFeeds.h"
#include "tests/support/program/FakePlannerPage.h"
#include "tests/support/program/Telling.h"
#include "tests/support/services/CallLog.h"

namespace talvor {
namespace {

using morvane::JSONObject;
using morvane::JSONValue;
using morvane::MainLoop;
using testsupport::plannerSnapshot;
using Lines = std::vector<std::string>;

// Drops each line's first word and keeps later spaces, so the script after "web.evaluate" stays
// whole. A line without a space is kept as it is, since npos + 1 wraps to 0.
Lines untimed(Lines lines) {
    for (std::string& line : lines) line = line.substr(line.find(' ') + 1);
    return lines;
}

// The text is taken by value so that it lives in the coroutine's frame, whenever the body runs.
// The log is only referred to and must outlive the task.
morvane::Task<void> logged(testsupport::CallLog& log, std::string line) {
    log.add(line);
    co_return;
}

// The order of the fields matters: the default zone is set before the clock's local 09:00 is
// worked out, and the tile, page and clock exist before the dock that is given them. The callbacks
// hold `this`, so a fixture must stay where it was built.
struct DockFixture {
    testsupport::DefaultZone zone{"Europe/Berlin"};
    MainLoop loop{MainLoop::Clock::virtualTime};
    testsupport::CallLog log{loop};
    testsupport::FakePlannerPage page{loop, log};
    HeadlessDockTile tile;
    const testsupport::SteppedClock clock{testsupport::localInstant(2026, 3, 10, 9, 0)};
    // Read through the dock's callback, so a test can flip it without posting a new snapshot.
    bool floatingVisible = false;
    DockFeatures dock{{
        .tile = tile,
        .defaults = page.defaults,
        .web = page.web,
        .clock = clock,
        .showMainWindow = [this] { log.add("showMainWindow"); },
        .quickAdd = [this] { log.add("quickAdd"); },
        .floatingTimerVisible = [this] { return floatingVisible; },
        .hideFloatingTimer = [this] { log.add("hideFloatingTimer"); },
        .showFloatingTimer = [this] { log.add("showFloatingTimer"); },
        .startNextSession = [this] { return logged(log, "startNextSession"); },
    }};

    DockFixture() {
        page.ready();
        // Drops whatever getting the page ready logged, so the first take holds only the test's
        // own calls.
        log.take();
    }
    void post(const JSONObject& snapshot) {
        // The page must get the snapshot first, because the dock is told what the page then holds,
        // not the argument.
        page.post(snapshot);
        testsupport::tell(dock, page.web.snapshot.get());
    }
    // One line per item: "---" for a divider, "(off)" after a disabled title.
    Lines menu() {
        Lines lines;
        for (const auto& item : dock.menu())
            lines.push_back(item.separator ? "---" : item.title + (item.enabled ? "" : " (off)"));
        return lines;
    }
    // Chooses the item titled `title` and gives what it did.
    Lines choose(const std::string& title) {
        // Runs each item with this title: two presets of equal length would both act. A title that
        // matches nothing gives an empty list, not an error.
        for (const auto& item : dock.menu())
            if (item.title == title) item.action();
        // Lets tasks and other work the action left on the loop finish before the log is read.
        loop.runUntilIdle();
        return untimed(log.take());
    }
};

TEST(DockFeatures, BadgesWhatIsDueToday) {
    DockFixture f;
    EXPECT_EQ(f.tile.badgeLabel, std::nullopt);
    struct Case {
        const char* what;
        JSONObject top;
        std::optional<bool> badge;
        std::optional<std::string> label;
    };
    // A label needs a count above zero, an unlocked and signed-in page, and a setting that is not
    // false. An unset or non-boolean setting counts as on.
    const Case cases[] = {
        {"three due", {{"dueToday", 3}}, std::nullopt, "3"},
        {"many, ungrouped", {{"dueToday", 12345}}, true, "12345"},
        {"badge off", {{"dueToday", 3}}, false, std::nullopt},
        {"not a boolean reads on", {{"dueToday", 3}}, std::nullopt, "3"},
        {"none due", {{"dueToday", 0}}, true, std::nullopt},
        {"negative", {{"dueToday", -2}}, true, std::nullopt},
        {"locked", {{"dueToday", 3}, {"locked", true}}, true, std::nullopt},
        {"signed out", {{"dueToday", 3}, {"signedIn", false}}, true, std::nullopt},
    };
    for (const Case& c : cases) {
        // One fixture serves all the cases, so the last one's setting is removed; a case without a
        // badge value then tests an unset key.
        f.page.defaults.values.erase("dockBadge");
        if (c.badge) f.page.defaults.values["dockBadge"] = *c.badge;
        // Picked by its text, as the table can hold only booleans. Renaming the case in one place
        // alone would quietly turn it into a second unset case.
        if (std::string_view(c.what) == "not a boolean reads on")
            f.page.defaults.values["dockBadge"] = std::string("no");
        // No case expects this label, so a dock that leaves the tile untouched fails even where no
        // label is due.
        f.tile.badgeLabel = "stale";
        f.post(plannerSnapshot({}, c.top));
        EXPECT_EQ(f.tile.badgeLabel, c.label) << c.what;
    }
    // The settings page turns it off: the badge goes at once.
    f.post(plannerSnapshot({}, {{"dueToday", 4}}));
    f.page.defaults.values["dockBadge"] = false;
    // Nothing new is posted: the dock must apply the changed setting to the snapshot it already
    // has, whose count is 4.
    f.dock.applyBadge();
    EXPECT_EQ(f.tile.badgeLabel, std::nullopt);
    // With the snapshot gone, turning the setting on again must not bring the 4 back.
    testsupport::tell(f.dock, std::nullopt);
    f.page.defaults.values["dockBadge"] = true;
    f.dock.applyBadge();
    EXPECT_EQ(f.tile.badgeLabel, std::nullopt);
}

TEST(DockFeatures, MenuByTheTimersState) {
    DockFixture f;
    EXPECT_EQ(f.menu(), Lines{"Open Planner"});
    EXPECT_EQ(f.choose("Open Planner"), Lines{"showMainWindow"});
    f.post(plannerSnapshot({}, {{"locked", true}}));
    EXPECT_EQ(f.menu(), Lines{"Open Planner"});

    const Lines tail{"---", "Quick Add\u2026", "Show Floating Timer"};
    auto with = [&](Lines head) {
        head.insert(head.end(), tail.begin(), tail.end());
        return head;
    };
    // Taken from the fixed clock, so the time left is exact: 3,725,000 ms is 3,725 s, shown as
    // 62:05 with no hours, and 58,001 ms rounds up to 59 s.
    const double nowMs =
        double(std::chrono::duration_cast<std::chrono::milliseconds>(f.clock.now().time_since_epoch()).count());
    // Menu titles carry the length and not the label, so the two 10-minute entries read alike and
    // both stay listed. In the calls checked below, Focus goes as 'focus' and the other five as
    // 'break'.
    const JSONValue presets = JSONValue::Array{
        JSONObject{{"mins", 25}, {"label", "Focus"}},  JSONObject{{"mins", 5}, {"label", "Short Break"}},
        JSONObject{{"mins", 15}, {"label", "REST"}},   JSONObject{{"mins", 20}, {"label", "Interest Reading"}},
        JSONObject{{"mins", 10}, {"label", "Review"}}, JSONObject{{"mins", 10}, {"label", "Pause"}}};
    // Start and end count minutes from midnight: 930 is 15 × 60 + 30, so 15:30, and 975 is 45
    // minutes later.
    const JSONObject next{{"id", "s1"}, {"title", "Essay draft"}, {"start", 930},
                          {"end", 975}, {"minutes", 45},          {"className", ""}};
    const std::string at = " (" + testsupport::shortTime(testsupport::localInstant(2026, 3, 10, 15, 30)) + ")";

    struct Case {
        const char* what;
        JSONObject timer, top;
        Lines menu;
    };
    // The next session and presets are posted with running and paused timers to show that they are
    // left out there. While ringing, the next session is left out too, but a preset is still
    // offered.
    const Case cases[] = {
        {"running",
         {{"state", "running"}, {"running", true}, {"endAt", nowMs + 3'725'000}},
         {},
         with({"Pause Timer (62:05 left)", "End Timer"})},
        {"running, under a minute",
         {{"state", "running"}, {"running", true}, {"endAt", nowMs + 58'001}},
         {{"nextSession", next}, {"presets", presets}},
         with({"Pause Timer (00:59 left)", "End Timer"})},
        {"paused",
         {{"state", "paused"}},
         {{"nextSession", next}, {"presets", presets}},
         with({"Resume Timer", "End Timer"})},
        {"ringing while idle",
         {{"ringing", true}, {"canMore", true}},
         {{"nextSession", next}, {"presets", JSONValue::Array{presets.arrayValue()->at(0)}}},
         with({"Stop Alarm", "Five More Minutes", "Start 25-Minute Timer"})},
        {"ringing without more", {{"ringing", true}}, {}, with({"Stop Alarm", "Start Timer"})},
        {"presets",
         {},
         {{"presets", presets}},
         with({"Start 25-Minute Timer", "Start 5-Minute Timer", "Start 15-Minute Timer", "Start 20-Minute Timer",
               "Start 10-Minute Timer", "Start 10-Minute Timer"})},
        {"nothing planned", {}, {}, with({"Start Timer"})},
        {"next session",
         {},
         {{"nextSession", next}},
         with({"Start Next Session: Essay draft" + at, "---", "Start Timer"})},
    };
    for (const Case& c : cases) {
        f.post(plannerSnapshot(c.timer, c.top));
        EXPECT_EQ(f.menu(), c.menu) << c.what;
    }

    // The page calls, sent while the page is ready.
    f.post(plannerSnapshot({}, {{"presets", presets}}));
    Lines sent;
    // This snapshot has presets and no next session, so the prefix finds just the presets. The
    // loop is not run before the log is taken, so each action must call the page at once.
    for (const auto& item : f.dock.menu())
        if (item.title.starts_with("Start ")) item.action();
    EXPECT_EQ(
        untimed(f.log.take()),
        (Lines{"web.evaluate timerSet(25, 'focus'); timerToggle()", "web.evaluate timerSet(5, 'break'); timerToggle()",
               "web.evaluate timerSet(15, 'break'); timerToggle()", "web.evaluate timerSet(20, 'break'); timerToggle()",
               "web.evaluate timerSet(10, 'break'); timerToggle()",
               "web.evaluate timerSet(10, 'break'); timerToggle()"}));
    // Running and ringing together give the items of both states, so one snapshot serves the next
    // three choices.
    f.post(plannerSnapshot({{"state", "running"}, {"ringing", true}, {"canMore", true}}));
    EXPECT_EQ(f.choose("Stop Alarm"), Lines{"web.evaluate timerStopAlarm()"});
    EXPECT_EQ(f.choose("End Timer"), Lines{"web.evaluate timerEnd()"});
    // The script asks the page again at the click: typeof keeps an undefined name from throwing,
    // and a false _timerMore stops the call although the menu offered it.
    EXPECT_EQ(f.choose("Five More Minutes"),
              Lines{"web.evaluate typeof timerAddAfterEnd === 'function' && typeof _timerMore !== 'undefined' && "
                    "_timerMore && timerAddAfterEnd()"});
    f.post(plannerSnapshot({}, {{"nextSession", next}}));
    EXPECT_EQ(f.choose("Start Next Session: Essay draft" + at), Lines{"startNextSession"});
    EXPECT_EQ(f.choose("Quick Add\u2026"), Lines{"quickAdd"});
    EXPECT_EQ(f.choose("Show Floating Timer"), Lines{"showFloatingTimer"});
    f.floatingVisible = true;
    EXPECT_EQ(f.menu().back(), "Hide Floating Timer");
    EXPECT_EQ(f.choose("Hide Floating Timer"), Lines{"hideFloatingTimer"});
    // A menu built before the page stopped being ready sends nothing.
    const auto stale = f.dock.menu();
    // The snapshot is still the one whose menu has "Start Timer", so the action itself must look
    // at the page's state when it runs.
    f.page.web.state.set(LoadState{LoadState::Kind::loading, ""});
    f.log.take();
    for (const auto& item : stale)
        if (item.title == "Start Timer") item.action();
    EXPECT_EQ(untimed(f.log.take()), Lines{});
}

TEST(DockFeatures, NextSessionTimeOnlyWhenTheCalendarFormsIt) {
    DockFixture f;
    PlannerSnapshot::NextSession session;
    session.title = "Read";
    const auto berlin = testsupport::zone("Europe/Berlin");
    // -30 lies before midnight, 1440 is 24 × 60 and so already the next day, and the last would
    // overflow a 64-bit count of nanoseconds. Each must give the title without a time.
    for (std::int64_t start : {std::int64_t{-30}, std::int64_t{1440}, std::int64_t{1'000'000'000'000}}) {
        session.start = start;
        EXPECT_EQ(DockFeatures::nextSessionTitle(session, f.clock.now(), *berlin), "Start Next Session: Read") << start;
    }
    // Midnight is a real start, so 0 must not be taken for a missing time.
    session.start = 0;
    EXPECT_EQ(
        DockFeatures::nextSessionTitle(session, f.clock.now(), *berlin),
        "Start Next Session: Read (" + testsupport::shortTime(testsupport::localInstant(2026, 3, 10, 0, 0)) + ")");
}

// Items "Item 1", "Item 2", … due at these dates.
JSONValue dueItems(const std::vector<std::string>& dates) {
    JSONValue::Array list;
    int n = 0;
    for (const std::string& date : dates) {
        ++n;
        // The id is what choosing an item sends to the page: "Item 2" opens "a2".
        list.push_back(JSONObject{{"id", "a" + std::to_string(n)},
                                  {"title", "Item " + std::to_string(n)},
                                  {"dueDate", date},
                                  {"classId", ""}});
    }
    return JSONValue(std::move(list));
}

TEST(DockFeatures, TodaysDueItems) {
    DockFixture f;
    const auto items = dueItems;
    const Lines head{"Start Timer", "---", "Quick Add\u2026", "Show Floating Timer"};
    auto with = [&](Lines rest) {
        Lines all = head;
        all.insert(all.end(), rest.begin(), rest.end());
        return all;
    };
    // The page's count decides: at 0 the whole section is left out, although an item is due today.
    f.post(plannerSnapshot({}, {{"dueToday", 0}, {"items", items({"2026-03-10"})}}));
    EXPECT_EQ(f.menu(), head);
    f.post(plannerSnapshot({}, {{"dueToday", 1}}));
    EXPECT_EQ(f.menu(), with({"---", "1 due today (off)"}));
    // The heading keeps the page's 7 while three items are listed. A time without a zone is local,
    // tomorrow's date and "nope" are skipped, and 23:30 UTC on the 9th is 00:30 on the 10th in
    // Berlin.
    f.post(plannerSnapshot({}, {{"dueToday", 7},
                                {"items", items({"2026-03-10T23:59", "2026-03-11", "nope", "2026-03-10T08:00:00.000Z",
                                                 "2026-03-09T23:30:00Z"})}}));
    EXPECT_EQ(f.menu(), with({"---", "7 due today (off)", "Item 1", "Item 4", "Item 5"}));
    // The list stops at five items, in the order posted, while the heading still says 8.
    f.post(plannerSnapshot({}, {{"dueToday", 8},
                                {"items", items({"2026-03-10", "2026-03-10", "2026-03-10", "2026-03-10", "2026-03-10",
                                                 "2026-03-10", "2026-03-10", "2026-03-10"})}}));
    EXPECT_EQ(f.menu(), with({"---", "8 due today (off)", "Item 1", "Item 2", "Item 3", "Item 4", "Item 5"}));
    // The window is shown before the page is asked to open the item.
    EXPECT_EQ(f.choose("Item 2"), (Lines{"showMainWindow", "web.evaluate openAssignmentModal(\"a2\")"}));
}

// Today is the day of the zone the dock is handed, not the process's (Berlin's here): at 09:00 in
// Berlin, 20:00 UTC is tonight there and tomorrow in Kolkata, where yesterday's 20:00 UTC is today.
TEST(DockFeatures, TodayIsTheDayOfTheZoneItIsHanded) {
    for (const auto& [zone, listed] : {std::pair{"Europe/Berlin", "Item 1"}, {"Asia/Kolkata", "Item 2"}}) {
        SCOPED_TRACE(zone);
        DockFixture f;
        // Posted to the page alone, since the fixture's own post would also tell the dock without
        // naming a zone.
        f.page.post(plannerSnapshot(
            {}, {{"dueToday", 1}, {"items", dueItems({"2026-03-10T20:00:00Z", "2026-03-09T20:00:00Z"})}}));
        testsupport::tell(f.dock, f.page.web.snapshot.get(), testsupport::zone(zone));
        // Kolkata is at UTC+5:30, so 20:00 UTC on the 9th is 01:30 on the 10th there, and Item 1
        // falls on the 11th. In Berlin the two are at 21:00 on the 10th and the 9th.
        EXPECT_EQ(f.menu(), (Lines{"Start Timer", "---", "Quick Add\u2026", "Show Floating Timer", "---",
                                   "1 due today (off)", listed}));
    }
}

}  // namespace
}  // namespace talvor
