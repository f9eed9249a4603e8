/*
 * Drives the planner's menu commands through fakes and checks what the menus show, which items are
 * enabled and which calls an activation causes. Each test builds its own fixture, brings the page
 * to some state, activates commands by action name and compares the recorded calls. The page,
 * updater, files, processes and native callbacks write to one shared log, so a single comparison
 * covers both the calls and their order. Log lines start with the loop's time in milliseconds,
 * which moves when a test advances the loop. Taking the log also empties it, so tests take it once
 * after setup to leave out what the setup recorded.
 */
#include "App/PlannerCommands.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "App/Features/Widgets/WidgetGallery.h"
#include "Morvane/Runtime/MainLoop.h"
#include "Platform/Updater.h"
#include "tests/support/fixtures/ChildProcess.h"
#include "tests/support/fixtures/TemporaryFolder.h"
#include "tests/support/fixtures/TestData.h"
#include "tests/support/program/FakePlannerPage.h"
#include "tests/support/program/StubPageScripts.h"
#include "tests/support/services/CallLog.h"
#include "tests/support/services/FakeFiles.h"
#include "tests/support/services/FakeProcesses.h"

namespace talvor {
namespace {

using namespace std::chrono_literals;
using morvane::JSONObject;
using morvane::JSONValue;
using morvane::MainLoop;
using Lines = std::vector<std::string>;

// Serves both as the path the gallery is given and as the key a test fills in the fake files, so
// the two must stay the same for the gallery to find the widgets.
const std::filesystem::path kPreferences = "/home/student/.config/talvor-widgets/widgets.json";

// The menus over the recording page, the updater not started unless a test starts it.
struct Menus {
    // The loop and log come first because the members below hold on to them: members are built in
    // this order and destroyed in reverse. Several callbacks also capture this, so a Menus has to
    // stay where it was built and must not be copied or moved.
    MainLoop loop{MainLoop::Clock::virtualTime};
    testsupport::CallLog log{loop};
    testsupport::FakePlannerPage page{loop, log};
    // The explanation becomes a log line instead of a dialog, so a test can check both its text
    // and its place among the other calls.
    HeadlessUpdater updater{page.defaults, [this](const std::string& text) { log.add("explain " + text); }};
    Updates updates{updater, page.defaults};
    testsupport::FakeFiles files{log};
    testsupport::FakeProcesses processes{log};
    WidgetGallery widgets{{files, loop, processes, kPreferences, "/opt/talvor/bin/talvor-widgets", nullptr}};
    // Widget titles, choices and change notices pass through these three callbacks, so the
    // commands work with the real gallery over fake files and processes. The floating timer is
    // left null on purpose: activating it then writes a "not yet built" log line, while its menu
    // item still counts as enabled.
    PlannerCommands commands{page.web,
                             updates,
                             {[this](std::string_view kind) { return widgets.title(kind); },
                              [this](std::string_view kind) { widgets.choose(kind); },
                              [this](std::function<void()> changed) { widgets.observe(std::move(changed)); }},
                             PlannerCommands::Natives{
                                 .about = [this] { log.add("about"); },
                                 .quit = [this] { log.add("quit"); },
                                 .showMainWindow = [this] { log.add("showMainWindow"); },
                                 .floatingTimer = nullptr,
                                 .onThisDesktop = [this] { log.add("onThisDesktop"); },
                                 .log = [this](const std::string& line) { log.add("log " + line); },
                             }};
};

// Goes depth first and appends to the caller's list, so an item comes just before its own submenu:
// "widgets" is followed by "widgets.DueToday" and the rest.
void collect(const std::vector<PlannerCommands::Item>& items, std::vector<std::string>& actions) {
    for (const auto& item : items) {
        actions.push_back(item.action);
        collect(item.submenu, actions);
    }
}

std::vector<std::string> allActions() {
    std::vector<std::string> actions;
    for (const auto& menu : PlannerCommands::menus())
        for (const auto& section : menu.sections) collect(section, actions);
    return actions;
}

// Picks the items that carry a script, in menu order, looking at the sections' own items and not
// into submenus. The settings hook for "macSettings" is not among them, so tests that want it
// activate it separately.
std::vector<std::string> pageActions() {
    std::vector<std::string> actions;
    for (const auto& menu : PlannerCommands::menus())
        for (const auto& section : menu.sections)
            for (const auto& item : section)
                if (item.script) actions.push_back(item.action);
    return actions;
}

// The items as the menu shows them now, a submenu's in brackets after its own.
std::string shown(const PlannerCommands& commands, const std::vector<PlannerCommands::Item>& items,
                  const std::string& before = " ") {
    std::string line;
    for (const auto& item : items) {
        // The separator also tells the level. At the top level it is a space and even the first
        // item gets it, giving "File: New Assignment New Class". In a submenu it is a comma and
        // the first item goes without, giving "[Add Due Today, Add Schedule]". Comparing addresses
        // finds the first item even if two items were equal.
        line += (&item == &items.front() && before != " " ? "" : before) + commands.title(item.action);
        if (!item.submenu.empty()) line += " [" + shown(commands, item.submenu, ", ") + "]";
    }
    return line;
}

Lines layoutOf(const PlannerCommands& commands) {
    Lines layout;
    for (const auto& menu : PlannerCommands::menus()) {
        std::string line = menu.title + ":";
        for (const auto& section : menu.sections) {
            // No space is added after the bar, because the section text that follows already
            // begins with one.
            if (&section != &menu.sections.front()) line += " |";
            line += shown(commands, section);
        }
        layout.push_back(line);
    }
    return layout;
}

TEST(PlannerCommands, TheMenusAreTheApplicationMenuFileViewAndToolsWithFourPlannerKeys) {
    Menus m;
    // No preferences file has been put in the fake files, so the desktop has no widgets and each
    // widget item offers to add one.
    const Lines layout = layoutOf(m.commands);
    EXPECT_EQ(layout,
              (Lines{
                  "Talvor Planner: About Talvor Planner Check for Updates… | Settings… Desktop Settings… | Quit "
                  "Talvor Planner",
                  "File: New Assignment New Class",
                  "View: Dashboard Classes Assignments Calendar Grades | Floating Timer Widgets [Add Due Today, Add "
                  "Schedule, Add Study Timer, Add Streak] | Reload",
                  "Tools: Search Study Timer Reminders Plan My Week Recently Deleted | Sign Out",
                  "Help: On This Desktop",
              }));
    Lines keys;
    for (const auto& key : PlannerCommands::accelerators()) keys.push_back(key.accelerator + " " + key.title);
    EXPECT_EQ(keys, (Lines{"<Control>comma Settings…", "<Control><Alt>comma Desktop Settings…",
                           "<Control>q Quit Talvor Planner", "<Control><Alt>t Floating Timer", "<Control>r Reload"}));
}

TEST(PlannerCommands, PageItemsAreEnabledOnlyWhileThePageIsReadySignedInAndUnlocked) {
    // Each case starts from a fresh fixture; pageItems is the expected answer both for ready() and
    // for each item that depends on the page.
    struct Case {
        std::string name;
        std::function<void(Menus&)> arrange;
        bool pageItems;
    };
    const Case cases[] = {
        {"before the start", [](Menus&) {}, false},
        {"loading", [](Menus& m) { m.page.start(); }, false},
        {"loaded, no snapshot yet",
         [](Menus& m) {
             m.page.start();
             m.page.finishLoad();
         },
         false},
        {"ready", [](Menus& m) { m.page.ready(); }, true},
        {"ready and still booting",
         [](Menus& m) {
             // Booting does not disable the page items. It matters only to the desktop settings
             // command, which waits for it to end.
             m.page.ready(testsupport::plannerSnapshot({}, JSONObject{{"booting", true}}));
         },
         true},
        {"signed out",
         [](Menus& m) {
             m.page.ready(testsupport::plannerSnapshot({}, JSONObject{{"signedIn", false}}));
         },
         false},
        {"locked",
         [](Menus& m) {
             m.page.ready(testsupport::plannerSnapshot({}, JSONObject{{"locked", true}}));
         },
         false},
        {"offline",
         [](Menus& m) {
             m.page.ready();
             // The page was ready with a good snapshot just before, so the load state alone must
             // be enough to disable the items.
             m.page.web.state.set(
                 LoadState{LoadState::Kind::offline, "The Internet connection appears to be offline."});
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Menus m;
        c.arrange(m);
        EXPECT_EQ(m.commands.ready(), c.pageItems);
        for (const std::string& action : allActions()) {
            // Native items are listed by name here, and the prefix covers the widgets submenu with
            // its holder. A new native item has to join this list, or the test will expect it to
            // follow the page's state.
            const bool pageItem = action != "about" && action != "checkForUpdates" && action != "macSettings" &&
                                  action != "quit" && action != "floatingTimer" && action != "reload" &&
                                  action != PlannerCommands::kOnThisDesktop && !action.starts_with("widgets");
            // With the page locked, "quit" is still expected to be enabled and a page item is not.
            // "checkForUpdates" is expected to be disabled in each case, because the updater has
            // not been started.
            EXPECT_EQ(m.commands.enabled(action), pageItem ? c.pageItems : action != "checkForUpdates") << action;
        }
    }
    Menus m;
    // An action that no menu has is reported as disabled rather than as an error.
    EXPECT_FALSE(m.commands.enabled("nothing"));
    m.updates.start();
    EXPECT_TRUE(m.commands.enabled("checkForUpdates"));
}

TEST(PlannerCommands, EachPageItemCallsThePageOnceAndOnlyWhileItIsReady) {
    Menus m;
    m.page.ready(testsupport::plannerSnapshot({}, JSONObject{{"signedIn", false}}));
    m.log.take();
    // Activation must check readiness itself, since here it is called directly on items the menu
    // would show as disabled.
    for (const std::string& action : pageActions()) m.commands.activate(action);
    EXPECT_EQ(m.log.take(), Lines{});

    m.page.post(testsupport::plannerSnapshot());
    for (const std::string& action : pageActions()) m.commands.activate(action);
    EXPECT_EQ(m.log.take(), (Lines{
                                "@0 web.evaluate openSettings()",
                                "@0 web.evaluate openAddAssignment()",
                                "@0 web.evaluate openAddClass()",
                                "@0 web.evaluate navigate('dashboard')",
                                "@0 web.evaluate navigate('classes')",
                                "@0 web.evaluate navigate('assignments')",
                                "@0 web.evaluate navigate('calendar')",
                                "@0 web.evaluate navigate('grades')",
                                "@0 web.evaluate openSearch()",
                                "@0 web.evaluate openToolsModal()",
                                "@0 web.evaluate openRemindersModal()",
                                "@0 web.evaluate planMyWeek()",
                                "@0 web.evaluate openTrash()",
                                "@0 web.evaluate signOutUser()",
                            }));
}

TEST(PlannerCommands, NativeItemsActWhateverThePageDoes) {
    Menus m;
    // The page is never started in this test. Before the updater starts, "checkForUpdates" leaves
    // no trace, and neither does the unknown action, so six activations give four log lines.
    for (const char* action : {"about", "quit", "floatingTimer", "checkForUpdates", "onThisDesktop", "nothing"})
        m.commands.activate(action);
    m.updates.start();
    m.commands.activate("checkForUpdates");
    EXPECT_EQ(m.log.take(), (Lines{"@0 about", "@0 quit", "@0 log not yet built: floating timer", "@0 onThisDesktop",
                                   "@0 showMainWindow", std::string("@0 explain ") + HeadlessUpdater::kExplanation}));
    // The activation made before the start was dropped, not queued, so one check is counted rather
    // than two.
    EXPECT_EQ(m.updater.checks(), 1);
}

// The widget gallery's items, whatever the page does: each says what choosing it does to the
// desktop now and runs talvor-widgets to do it; the menus are told when the desktop changed.
TEST(PlannerCommands, WidgetItemsRunTalvorWidgetsAndSayWhatTheDesktopHas) {
    Menus m;
    m.files.contents[kPreferences] = R"({"widgets": [{"kind": "Streak", "family": "small", "x": 0, "y": 0}]})";
    // The gallery has to read the file before the titles are checked, and before the observer is
    // added, so that the count below starts with the change made by the command.
    m.widgets.refresh();
    int told = 0;
    m.commands.observe([&] { ++told; });
    EXPECT_EQ(m.commands.title("widgets.Streak"), "Remove Streak");
    EXPECT_EQ(m.commands.title("widgets"), "Widgets");
    EXPECT_EQ(m.commands.title("nothing"), "");
    // Stands in for the program's work: running the fake process rewrites the preferences, as
    // adding the widget would. The gallery must then read them again for the title to turn from
    // "Add Due Today" to "Remove Due Today".
    m.processes.effect = [&m](const std::vector<std::string>&) {
        m.files.contents[kPreferences] = R"({"widgets": [{"kind": "Streak", "family": "small", "x": 0, "y": 0},
            {"kind": "DueToday", "family": "medium", "x": 0, "y": 200}]})";
    };
    m.log.take();
    m.commands.activate("widgets.DueToday");
    m.loop.runUntilIdle();
    EXPECT_EQ(m.log.take(), Lines{"@0 processes.runSharingOutput /opt/talvor/bin/talvor-widgets --add DueToday"});
    EXPECT_EQ(told, 1);
    // Index 2 is the View menu, after the application menu and File.
    EXPECT_EQ(layoutOf(m.commands)[2],
              "View: Dashboard Classes Assignments Calendar Grades | Floating Timer Widgets [Remove Due Today, Add "
              "Schedule, Add Study Timer, Remove Streak] | Reload");
    // The holder of the submenu does nothing itself.
    m.commands.activate("widgets");
    m.loop.runUntilIdle();
    EXPECT_EQ(m.log.take(), Lines{});
}

TEST(PlannerCommands, ReloadReloadsALoadingOrReadyPageAndLoadsTheSiteAgainWhenOffline) {
    struct Case {
        std::string name;
        std::function<void(Menus&)> arrange;
        Lines calls;
    };
    const Case cases[] = {
        {"no web view yet", [](Menus&) {}, {}},
        {"loading", [](Menus& m) { m.page.start(); }, {"@0 web.reload"}},
        {"ready", [](Menus& m) { m.page.ready(); }, {"@0 web.reload"}},
        {"signed out",
         [](Menus& m) {
             m.page.ready(testsupport::plannerSnapshot({}, JSONObject{{"signedIn", false}}));
         },
         {"@0 web.reload"}},
        {"offline",
         [](Menus& m) {
             m.page.start();
             m.page.web.state.set(LoadState{LoadState::Kind::offline, "offline"});
         },
         {"@0 web.load https://planner.test/"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Menus m;
        c.arrange(m);
        m.log.take();
        m.commands.activate("reload");
        Lines calls = m.log.take();
        // Lines about inhibiting are not what this test is about, so they are dropped before the
        // comparison.
        std::erase_if(calls, [](const std::string& line) { return line.find("inhibit") != std::string::npos; });
        EXPECT_EQ(calls, c.calls);
    }
}

TEST(PlannerCommands, MacSettingsShowsTheWindowThenRunsThePageHookOnceThePageIsUsable) {
    const std::string hook = "web.evaluate window.__plannerOpenMacSettings && window.__plannerOpenMacSettings()";
    {
        // Usable at 3 s: the hook runs then.
        Menus m;
        m.page.start();
        m.commands.activate("macSettings");
        m.loop.advance(3s);
        m.page.finishLoad();
        // The page becomes usable at 3000 ms, but the hook is logged at 3200: a later check by the
        // waiting command runs it, not the snapshot's arrival. The extra second leaves room for
        // that check.
        m.page.post(testsupport::plannerSnapshot());
        m.loop.advance(1s);
        EXPECT_EQ(m.log.take(), (Lines{"@0 showMainWindow", "@3200 " + hook}));
    }
    {
        // Never usable: after 20 s nothing, loading or offline alike.
        Menus m;
        m.page.start();
        m.commands.activate("macSettings");
        m.loop.advance(25s);
        m.page.web.state.set(LoadState{LoadState::Kind::offline, "offline"});
        m.commands.activate("macSettings");
        // The log is taken once at the end, so it holds both attempts, at 0 and 25000 ms. Each
        // shows the window at once, and neither runs the hook even though its wait has passed 20
        // s.
        m.loop.advance(25s);
        EXPECT_EQ(m.log.take(), (Lines{"@0 showMainWindow", "@25000 showMainWindow"}));
    }
    {
        // Ready but booting: the wait holds on until it ends, and then the hook runs.
        Menus m;
        m.page.ready(testsupport::plannerSnapshot({}, JSONObject{{"booting", true}}));
        m.commands.activate("macSettings");
        // Booting never ends here, so the hook runs when the 20 s are up. A page that is ready but
        // booting still gets the hook at the limit, unlike one that is loading or offline.
        m.loop.advance(30s);
        EXPECT_EQ(m.log.take(), (Lines{"@0 showMainWindow", "@20000 " + hook}));
    }
}

TEST(PlannerCommands, TheMenusAreToldWhenThePageChangesState) {
    Menus m;
    int told = 0;
    // Observing before the page is ready is what lets both early changes be counted.
    m.commands.observe([&] { ++told; });
    m.page.ready();
    EXPECT_EQ(told, 2);  // ready, then the snapshot
    m.page.post(testsupport::plannerSnapshot({}, JSONObject{{"locked", true}}));
    EXPECT_EQ(told, 3);
}

TEST(PlannerCommands, NodeRunsEveryMenuScriptOnTheStubPage) {
    if (!testsupport::haveNode()) GTEST_SKIP() << "node is not installed";
    Menus m;
    m.page.ready();
    m.log.take();
    for (const std::string& action : pageActions()) m.commands.activate(action);
    // Activated last so that its script ends the list, which the final check with scripts.back()
    // relies on. The loop must advance because the hook runs from the command's wait.
    m.commands.activate("macSettings");
    m.loop.advance(1s);
    Lines scripts;
    for (const std::string& line : m.log.take())
        if (const auto at = line.find("web.evaluate "); at != std::string::npos)
            scripts.push_back(line.substr(at + 13));
    // Each row is the function the script must call, followed by its arguments, in the order of
    // activation. A new page item needs a row at its place in the menus.
    const std::vector<JSONValue::Array> calls{
        {"openSettings"},
        {"openAddAssignment"},
        {"openAddClass"},
        {"navigate", "dashboard"},
        {"navigate", "classes"},
        {"navigate", "assignments"},
        {"navigate", "calendar"},
        {"navigate", "grades"},
        {"openSearch"},
        {"openToolsModal"},
        {"openRemindersModal"},
        {"planMyWeek"},
        {"openTrash"},
        {"signOutUser"},
        {"__plannerOpenMacSettings"},
    };
    // Must stop the test on a mismatch, since the loop below indexes calls by the position in
    // scripts.
    ASSERT_EQ(scripts.size(), calls.size());
    JSONValue::Array checks;
    for (std::size_t i = 0; i < scripts.size(); ++i)
        checks.emplace_back(
            JSONObject{{"kind", "evaluate"}, {"script", scripts[i]}, {"calls", JSONValue::Array{calls[i]}}});
    // A page without the settings hook is left alone.
    checks.emplace_back(JSONObject{{"kind", "evaluate"},
                                   {"script", scripts.back()},
                                   {"setup", "delete window.__plannerOpenMacSettings;"},
                                   {"calls", JSONValue::Array{}}});
    // The 15 scripts and the one extra run without the hook make 16 checks.
    EXPECT_EQ(testsupport::checkOnStubPage(JSONValue(std::move(checks))), testsupport::stubPagePassed(16));
}

}  // namespace
}  // namespace talvor
