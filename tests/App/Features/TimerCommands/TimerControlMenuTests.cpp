/*
 * Checks the timer entries of the status item's menu, first as a plain list built from a feed and
 * a control value, then as a live menu on a fake page. Entries open links through a callback that
 * records them, so running an entry's action shows where it leads. The live menu fills itself when
 * constructed, changes when the page posts a snapshot, and asks for the entries below its
 * separator again on refresh.
 */
#include "App/Features/TimerCommands/TimerControlMenu.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/program/FakePlannerPage.h"
#include "tests/support/services/CallLog.h"
#include "tests/support/services/FakeStatusItem.h"

namespace talvor {
namespace {

using morvane::MainLoop;
using testsupport::plannerSnapshot;
using Lines = std::vector<std::string>;

// "title" per entry, "(off)" after a disabled one, and " -> URL" after one that opens a link.
Lines described(const std::vector<MenuItem>& items, Lines& opened) {
    // `opened` has to be the list that the entries' own callback writes to, or each action would
    // read as opening "nothing".
    Lines lines;
    for (const MenuItem& item : items) {
        std::string line = item.title + (item.enabled ? "" : " (off)");
        if (item.action) {
            item.action();
            line += " -> " + (opened.empty() ? std::string("nothing") : opened.back());
            // Emptied after each entry, so that a link can't be credited to a later entry whose
            // action opens none.
            opened.clear();
        }
        lines.push_back(line);
    }
    return lines;
}

TEST(TimerControlMenu, TheControlsValueThenStartOrPauseThenThePresets) {
    // The presets are in minutes and the total in seconds: 1500 is 25 minutes, which is why the 25
    // preset is missing from the expected entries. The 125.9 seconds left read as 2:05, the
    // fraction being dropped.
    auto timer = [](const char* state, double total, bool ringing = false) {
        WidgetData::Timer out;
        out.state = std::string(state);
        out.total = total;
        out.secsLeft = 125.9;
        out.ringing = ringing;
        out.presets = {25, 50, 5};
        return out;
    };
    struct Case {
        const char* name;
        std::optional<WidgetData::Timer> timer;
        StudyTimerControl::Value value;
        Lines expected;
    };
    // The control's title heads the list as a disabled entry. Every timer here carries the same
    // presets, yet only the ready one offers them. The ringing timer is also in state "ready", so
    // its alarm alone is what holds them back.
    const Case cases[] = {
        {"ready: presets but the run's own length",
         timer("ready", 1500),
         {false, "Start \u00B7 25 min"},
         {"Start \u00B7 25 min (off)", "Start -> talvorplanner://timer/on",
          "50 min -> talvorplanner://timer/start?mins=50", "5 min -> talvorplanner://timer/start?mins=5"}},
        {"running: pause, no presets",
         timer("running", 1500),
         {true, "Running"},
         {"Running (off)", "Pause -> talvorplanner://timer/off"}},
        {"paused",
         timer("paused", 1500),
         {false, "Paused \u00B7 2:05"},
         {"Paused \u00B7 2:05 (off)", "Start -> talvorplanner://timer/on"}},
        {"ringing: start stops the alarm",
         timer("ready", 1500, true),
         {false, "Time\u2019s up"},
         {"Time\u2019s up (off)", "Start -> talvorplanner://timer/on"}},
        {"no timer", std::nullopt, {false, "Sign in"}, {"Sign in (off)"}},
    };
    for (const Case& c : cases) {
        WidgetData feed;
        feed.signedIn = true;
        feed.timer = c.timer;
        Lines opened;
        const auto items =
            TimerControlMenu::items(feed, c.value, [&](const std::string& url) { opened.push_back(url); });
        EXPECT_EQ(described(items, opened), c.expected) << c.name;
    }
    // With no feed at all, the list is the same single entry as for a signed-in feed without a
    // timer.
    Lines opened;
    EXPECT_EQ(described(TimerControlMenu::items(std::nullopt, {false, "Sign in"}, [](const std::string&) {}), opened),
              Lines{"Sign in (off)"});
}

// Presets are the page's numbers: those whose seconds leave 64 bits are offered as they are and
// never multiplied past the range (the sanitizer build stops on that).
TEST(TimerControlMenu, PresetsOutsideTheRangeOfSecondsAreOfferedAsTheyAre) {
    WidgetData feed;
    feed.signedIn = true;
    feed.timer.emplace();
    feed.timer->state = std::string("ready");
    feed.timer->total = 1500;
    // Only 25 matches the run's length, as 25 times 60 is 1500, and is left out. Sixty times
    // either extreme doesn't fit in 64 bits, so neither can equal the total, and both stay in the
    // order given.
    feed.timer->presets = {std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::min(), 25};
    Lines opened;
    const auto items =
        TimerControlMenu::items(feed, {false, "Start"}, [&](const std::string& url) { opened.push_back(url); });
    EXPECT_EQ(described(items, opened),
              (Lines{"Start (off)", "Start -> talvorplanner://timer/on",
                     "9223372036854775807 min -> talvorplanner://timer/start?mins=9223372036854775807",
                     "-9223372036854775808 min -> talvorplanner://timer/start?mins=-9223372036854775808"}));
}

// A status item's menu on a page of its own, in Berlin's time.
struct TimerControlMenuOnPage : ::testing::Test {
    // The loop and log come first because the page and the status item are built on them.
    MainLoop loop{MainLoop::Clock::virtualTime};
    testsupport::CallLog log{loop};
    testsupport::FakePlannerPage page{loop, log};
    testsupport::FakeStatusItem item{log};
    SystemClock clock;
    const std::unique_ptr<icu::TimeZone> zone{icu::TimeZone::createTimeZone("Europe/Berlin")};
};

// The status item's entries follow each snapshot.
TEST_F(TimerControlMenuOnPage, FollowsTheSnapshot) {
    Lines opened;
    TimerControlMenu menu(
        {page.web, clock, item, *zone, icu::Locale("en_US"), [&](const std::string& url) { opened.push_back(url); }});
    // No snapshot has been posted yet, so the entry comes from the constructor. The assertion
    // stops the test before an empty list could be indexed.
    ASSERT_EQ(item.menuItems.size(), 1u);
    EXPECT_EQ(item.menuItems[0].title, "Sign in");

    // The labels don't reach the menu: the second preset is listed as "45 min", not "Long". The
    // first equals the run's 25 minutes and is left out.
    const morvane::JSONValue presets = morvane::JSONValue::Array{morvane::JSONObject{{"mins", 25}, {"label", "Focus"}},
                                                                 morvane::JSONObject{{"mins", 45}, {"label", "Long"}}};
    page.post(plannerSnapshot({}, {{"presets", presets}}));
    Lines titles;
    for (const MenuItem& entry : item.menuItems) titles.push_back(entry.title);
    EXPECT_EQ(titles, (Lines{"Start \u00B7 25 min", "Start", "45 min"}));
    // Index 2 is the 45-minute preset, after the heading and Start.
    item.menuItems[2].action();
    EXPECT_EQ(opened, Lines{"talvorplanner://timer/start?mins=45"});
}

// The item's other entries (the widget gallery) follow the control's, after a separator, and
// come again on `refresh`.
TEST_F(TimerControlMenuOnPage, OtherEntriesFollowBelowASeparator) {
    // Captured by reference below, so the entries made at the next request carry whatever text it
    // holds then.
    std::string below = "Add Streak";
    TimerControlMenu menu(
        {page.web, clock, item, *zone, icu::Locale("en_US"), [](const std::string&) {},
         [&] {
             return std::vector<MenuItem>{{"Widgets", true, false, nullptr, {{below, true, false, nullptr}}}};
         }});
    // Writes a separator as "--" and names only the first entry of a submenu.
    const auto titles = [&] {
        Lines out;
        for (const MenuItem& entry : item.menuItems)
            out.push_back(
                entry.separator ? "--" : entry.title + (entry.submenu.empty() ? "" : " > " + entry.submenu[0].title));
        return out;
    };
    EXPECT_EQ(titles(), (Lines{"Sign in", "--", "Widgets > Add Streak"}));
    below = "Remove Streak";
    // No snapshot is posted after the text changes, so this call is what brings the new entry in.
    // The control's own entry and the separator keep their places.
    menu.refresh();
    EXPECT_EQ(titles(), (Lines{"Sign in", "--", "Widgets > Remove Streak"}));
}

}  // namespace
}  // namespace talvor
