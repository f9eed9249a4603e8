/*
 * Drives the whole menu bar panel against fakes: snapshots go in through the fake page, user
 * actions through the callbacks the panel gave its window, and results are read from the last
 * drawing and from the call log. Time moves only when a test advances the virtual loop, which
 * makes delays and fades exact to the millisecond. Most tests empty the log after setup so that
 * the lines they compare come from the action alone.
 */
#include "App/MenuBar/MenuBarPanel.h"
#include "App/Services/ShellDefaults.h"
#include "App/Timer/TimerScripts.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/fixtures/SteppedClock.h"
#include "tests/support/fixtures/WidgetFeeds.h"
#include "tests/support/program/FakePlannerPage.h"
#include "tests/support/services/CallLog.h"
#include "tests/support/services/FakeHotKeys.h"
#include "tests/support/services/FakeMenuBarWindow.h"

namespace talvor {
namespace {

using morvane::JSONObject;
using morvane::JSONValue;
using morvane::MainLoop;
using Lines = std::vector<std::string>;

constexpr double kNowMillis = 1'710'300'000'000;  // 2024-03-12 23:20 in New York
// ICU hands over ownership of the zone it creates, so it is held here for as long as the panels
// that are given a reference to it.
const std::unique_ptr<icu::TimeZone> kYork(icu::TimeZone::createTimeZone("America/New_York"));
const icu::Locale kEnglish("en_US");

// Member order matters: each fake is built from those above it, and the panel comes last so that
// it is destroyed first, while all it refers to still exists.
struct PanelFixture {
    MainLoop loop{MainLoop::Clock::virtualTime};
    testsupport::CallLog log{loop};
    testsupport::FakePlannerPage page{loop, log, testsupport::zone("America/New_York")};
    testsupport::FakeMenuBarWindow window{log};
    testsupport::FakeWindows windows{log};
    testsupport::FakeBeep beep{log};
    testsupport::FakeLoginItem login;
    bool floatingVisible = false;
    testsupport::LoopClock wallClock{loop, kNowMillis / 1000};
    MenuBarClock clock{page.web, wallClock};
    // Optional so that it can be built in the constructor's body, after the login item has been
    // set.
    std::optional<MenuBarPanel> panel;

    explicit PanelFixture(bool loginEnabled = false) {
        // Must come before the panel is built, or a test of a login item that is already on would
        // start from the wrong state.
        login.enabled = loginEnabled;
        panel.emplace(MenuBarPanel::Dependencies{page.web, window, windows, beep, page.defaults, login, clock, *kYork,
                                                 kEnglish,
                                                 MenuBarPanel::Services{
                                                     .applyDockPolicy = [this] { log.add("applyDockPolicy"); },
                                                     .toggleFloatingTimer = [this] { log.add("floatingTimer.toggle"); },
                                                     .floatingTimerVisible = [this] { return floatingVisible; },
                                                     .openSettings = [this] { log.add("settings.open"); },
                                                     .checkForUpdates = [this] { log.add("updates.check"); },
                                                     .quit = [this] { log.add("quit"); },
                                                     .activate = [this] { log.add("activate"); },
                                                 }});
    }
    // The view from the latest drawing, not a live one: a change that has not been drawn does not
    // show up here.
    const MenuBarPanelView& shown() const { return window.shown; }
    // Gives "title/symbol" for each button in order, with an empty half where a button has just
    // one of them, as in "End/" or "/trash". The timer section must be showing, since it is
    // dereferenced unchecked.
    std::vector<std::string> titles() const {
        std::vector<std::string> out;
        for (const auto& button : shown().timer->buttons) out.push_back(button.title + "/" + button.symbol);
        return out;
    }
    // Needs the up-next section to be present, as titles() needs the timer.
    std::vector<std::string> rowIds() const {
        std::vector<std::string> out;
        for (const auto& row : shown().upNext->rows) out.push_back(row.id);
        return out;
    }
};

// Builds up-next entries titled "Item a" and so on. They are due on 2024-03-13, the day after the
// fixture's New York date, and belong to no class.
JSONValue::Array items(std::initializer_list<const char*> ids) {
    JSONValue::Array out;
    for (const char* id : ids)
        out.push_back(JSONValue(
            JSONObject{{"id", id}, {"title", std::string("Item ") + id}, {"dueDate", "2024-03-13"}, {"classId", ""}}));
    return out;
}

// Walks one panel from loading through signed out and locked to usable; message and sections
// replace each other.
TEST(MenuBarPanel, ShowsTheMessageUntilASignedInSnapshotThenTheSections) {
    PanelFixture f;
    f.page.start();
    EXPECT_EQ(f.shown().message, "Talvor Planner is loading\u2026");
    EXPECT_FALSE(f.shown().timer);
    EXPECT_EQ(f.shown().width, 300);
    f.page.finishLoad();
    f.page.post(testsupport::plannerSnapshot({}, {{"signedIn", false}}));
    EXPECT_EQ(f.shown().message, "Sign in to Talvor Planner to use the study timer here.");
    f.page.post(testsupport::plannerSnapshot({}, {{"locked", true}}));
    EXPECT_EQ(f.shown().message, "Sign in to Talvor Planner to use the study timer here.");
    f.page.post(testsupport::plannerSnapshot({}, {{"dueToday", 1}, {"next", items({"a"})}}));
    ASSERT_TRUE(f.shown().timer && f.shown().upNext);
    EXPECT_FALSE(f.shown().message);
    EXPECT_EQ(f.shown().timer->dial.time, "25:00");
    // The count comes from dueToday, not from the rows: the one row listed is due tomorrow.
    EXPECT_EQ(f.shown().upNext->count, "1 due today");
    EXPECT_EQ(f.rowIds(), Lines{"a"});
    EXPECT_EQ(f.shown().indigo, (Color{0.31, 0.275, 0.898, 1}));
    f.window.look.dark = true;
    // Changing the look alone draws nothing; this event makes the panel pick the dark colour.
    f.window.events.appearanceChanged();
    EXPECT_EQ(f.shown().indigo, (Color{0.553, 0.518, 1.0, 1}));
}

TEST(MenuBarPanel, EachButtonSendsItsScriptAndTheMainOneHasTheKey) {
    PanelFixture f;
    f.page.ready(testsupport::plannerSnapshot({{"state", "running"}, {"running", true}, {"endAt", kNowMillis + 60e3}}));
    EXPECT_EQ(f.titles(), (Lines{"End/", "/trash", "Pause/pause.fill"}));
    // Refers into the window's current drawing, so it is used before the presses below, which may
    // lead to a new one.
    const auto& buttons = f.shown().timer->buttons;
    EXPECT_TRUE(buttons[2].returnKey && buttons[2].filled && !buttons[2].escapeKey);
    EXPECT_FALSE(buttons[0].returnKey || buttons[1].returnKey);
    f.log.take();
    // Buttons are pressed by their position in the drawing, so the scripts must come out in the
    // order of the titles above.
    for (std::size_t i = 0; i < 3; ++i) f.window.actions.press(i);
    EXPECT_EQ(f.log.take(),
              (Lines{"@0 web.evaluate timerEnd()", "@0 web.evaluate timerDiscard()", "@0 web.evaluate timerToggle()"}));

    // Ringing: five more minutes, and Escape stops the alarm; the panel stays open.
    f.window.visible = true;
    // With this setting a start would close the panel; the logs below hold no "panel.close", so
    // extending and stopping the alarm do not count as starts.
    f.page.defaults.values["floatingTimerAutoShow"] = true;
    f.page.post(testsupport::plannerSnapshot({{"state", "ready"}, {"ringing", true}, {"canMore", true}}));
    EXPECT_EQ(f.titles(), (Lines{"+5 min/", "Stop Alarm/bell.slash.fill"}));
    EXPECT_TRUE(f.shown().timer->buttons[1].escapeKey);
    f.log.take();
    f.window.actions.press(0);
    f.window.actions.press(1);
    EXPECT_EQ(f.log.take(),
              (Lines{"@0 web.evaluate " + std::string(TimerScripts::kMore), "@0 web.evaluate timerStopAlarm()"}));
    f.window.actions.press(9);  // no such button: nothing
    EXPECT_EQ(f.log.take(), Lines{});
}

// Any one of three signs is enough to close the panel: the auto-show setting, the stored open
// flag, or a floating timer that is visible now.
TEST(MenuBarPanel, StartClosesThePanelOnlyWhenTheFloatingTimerShows) {
    struct Case {
        const char* name;
        bool autoShow, open, visible, closes;
    };
    for (const Case& c : {Case{"none", false, false, false, false}, Case{"auto show", true, false, false, true},
                          Case{"open", false, true, false, true}, Case{"visible", false, false, true, true}}) {
        SCOPED_TRACE(c.name);
        PanelFixture f;
        f.page.ready();
        if (c.autoShow) f.page.defaults.values["floatingTimerAutoShow"] = true;
        if (c.open) f.page.defaults.values["floatingTimerOpen"] = true;
        f.floatingVisible = c.visible;
        f.log.take();
        f.window.actions.press(0);
        // The script goes out before the panel closes, and the comparison holds that order.
        Lines expected{"@0 web.evaluate timerToggle()"};
        if (c.closes) expected.push_back("@0 panel.close");
        EXPECT_EQ(f.log.take(), expected);
    }
}

// Without a "plannerURL" the item is offered whatever "updateTest" says. With one, only a boolean
// true under "updateTest" brings it back; the string "yes" does not.
TEST(MenuBarPanel, TheUpdateItemFollowsThePlannerURLAndUpdateTest) {
    struct Case {
        std::optional<Defaults::Value> url, test;
        bool offered;
    };
    const Case cases[] = {{std::nullopt, std::nullopt, true},
                          {std::string("http://127.0.0.1:8000/"), std::nullopt, false},
                          {std::string("http://127.0.0.1:8000/"), true, true},
                          {std::string("http://127.0.0.1:8000/"), false, false},
                          {std::nullopt, false, true},
                          {std::string("http://127.0.0.1:8000/"), std::string("yes"), false},
                          // Any value under "plannerURL" counts as the override here.
                          {true, std::nullopt, false}};
    for (const Case& c : cases) {
        PanelFixture f;
        f.page.ready();
        if (c.url) f.page.defaults.values["plannerURL"] = *c.url;
        if (c.test) f.page.defaults.values["updateTest"] = *c.test;
        // The rule is checked by itself first and then through the footer, so a failure tells
        // which of the two is off.
        EXPECT_EQ(ShellDefaults::updatesOffered(f.page.defaults, ShellDefaults::SiteOverride::anyValue), c.offered);
        // Read anew for each drawing: opening the panel draws it.
        f.panel->open();
        EXPECT_EQ(f.shown().footer.updateItem, c.offered);
    }
}

TEST(MenuBarPanel, TheFooterSwitchesStoreAndApply) {
    PanelFixture f;
    f.page.ready();
    EXPECT_TRUE(f.shown().footer.showInDock);
    EXPECT_FALSE(f.shown().footer.launchAtLogin);
    f.log.take();
    f.window.actions.showInDock(false);
    // The new value is stored before the policy is applied; swapping the two would fail here.
    EXPECT_EQ(f.log.take(), (Lines{"@0 defaults.set showInDock", "@0 applyDockPolicy"}));
    EXPECT_EQ(f.page.defaults.boolValue("showInDock"), false);
    EXPECT_FALSE(f.shown().footer.showInDock);

    f.window.actions.openAtLogin(true);
    EXPECT_TRUE(f.shown().footer.launchAtLogin);
    EXPECT_TRUE(f.login.enabled);
    // Refused: a beep, and the switch reads what holds.
    f.login.refuses = true;
    // Asks to switch off while the login item refuses, so the switch has to stay on.
    f.window.actions.openAtLogin(false);
    EXPECT_EQ(f.log.take(), Lines{"@0 beep"});
    EXPECT_TRUE(f.shown().footer.launchAtLogin);

    // Opening the planner takes two calls, window first and then activation; each of the other
    // actions makes one.
    f.window.actions.openPlanner();
    f.window.actions.toggleFloatingTimer();
    f.window.actions.settings();
    f.window.actions.checkForUpdates();
    f.window.actions.quit();
    EXPECT_EQ(f.log.take(), (Lines{"@0 windows.showMainWindow", "@0 activate", "@0 floatingTimer.toggle",
                                   "@0 settings.open", "@0 updates.check", "@0 quit"}));
}

// The panel is built with the item already on, and the footer must show that without any switch
// being touched.
TEST(MenuBarPanel, ALoginItemEnabledElsewhereReadsOnFromTheStart) {
    PanelFixture f(true);
    f.page.ready();
    EXPECT_TRUE(f.shown().footer.launchAtLogin);
}

TEST(MenuBarPanel, LengthsAndTheCustomBlock) {
    PanelFixture f;
    const JSONValue::Array presets{JSONValue(JSONObject{{"mins", 25}, {"label", "Pomodoro"}}),
                                   JSONValue(JSONObject{{"mins", 5}, {"label", "Short rest"}})};
    f.page.ready(testsupport::plannerSnapshot({}, {{"presets", presets}}));
    // Two presets plus the custom entry. The 25-minute one is selected because the default
    // snapshot's timer is 25 minutes long.
    ASSERT_EQ(f.shown().timer->lengths.size(), 3u);
    EXPECT_TRUE(f.shown().timer->lengths[0].selected);
    f.log.take();
    f.window.actions.pickLength("5");
    EXPECT_EQ(f.log.take(), Lines{"@0 web.evaluate timerSet(5, 'break')"});
    // The test posts no snapshot after the pick, so the selection follows the user's choice
    // without waiting for one.
    EXPECT_TRUE(f.shown().timer->lengths[1].selected);

    // Opens the block and asks for the keyboard in the minutes field; no script goes to the page
    // until setCustom().
    f.window.actions.pickLength("custom");
    ASSERT_TRUE(f.shown().timer->custom);
    EXPECT_EQ(f.log.take(), Lines{"@0 panel.focusMinutes"});
    // Surrounding spaces make the text invalid, while a leading plus sign is accepted and "+30" is
    // sent as 30.
    f.window.actions.customMinutesChanged(" 30 ");
    EXPECT_FALSE(f.shown().timer->custom->setEnabled);
    f.window.actions.customMinutesChanged("+30");
    EXPECT_TRUE(f.shown().timer->custom->setEnabled);
    f.window.actions.customKindChanged(true);
    EXPECT_TRUE(f.shown().timer->custom->isBreak);
    f.window.actions.setCustom();
    // The kind chosen above is sent along, and the field gives up the keyboard after the script.
    EXPECT_EQ(f.log.take(), (Lines{"@0 web.evaluate timerSet(30, 'break')", "@0 panel.resignFocus"}));
    f.loop.runUntilIdle();  // the block closes a turn later
    EXPECT_FALSE(f.shown().timer->custom);
}

// The clock's each-second drawing is for a panel on screen: a closed one costs nothing while the
// timer runs, and opening it shows the time it opens at.
TEST(MenuBarPanel, AClosedPanelIsNotDrawnEachSecondAndOpensOnTheTimeNow) {
    PanelFixture f;
    f.page.ready(testsupport::plannerSnapshot({{"state", "running"}, {"running", true}, {"endAt", kNowMillis + 60e3}}));
    // Taken after the first drawing, so an equal count later means the closed panel was not drawn
    // at all.
    const int drawings = f.window.drawings;
    EXPECT_EQ(f.shown().timer->dial.time, "01:00");
    f.loop.advance(MainLoop::Duration(3000));
    EXPECT_EQ(f.window.drawings, drawings);
    EXPECT_EQ(f.shown().timer->dial.time, "01:00");
    f.panel->open();
    // 60 s less the 3 s that passed while closed; opening draws at once and does not wait for the
    // next tick.
    EXPECT_EQ(f.shown().timer->dial.time, "00:57");
    f.loop.advance(MainLoop::Duration(1000));
    EXPECT_EQ(f.shown().timer->dial.time, "00:56");
    f.window.close();
    // Five more ticks leave the last drawing at "00:56", so closing stops the drawing again.
    f.loop.advance(MainLoop::Duration(5000));
    EXPECT_EQ(f.shown().timer->dial.time, "00:56");
}

// The page never confirms the tick in this test: hiding the row and removing the undo bar both run
// on the panel's own timers.
TEST(MenuBarPanel, ATickedRowHidesAndItsUndoBarGoesWithoutAnotherSnapshot) {
    PanelFixture f;
    f.page.ready(testsupport::plannerSnapshot({}, {{"dueToday", 2}, {"next", items({"a", "b"})}}));
    f.log.take();
    f.window.actions.tick("a");
    EXPECT_EQ(f.log.take(), Lines{"@0 web.evaluate setCompleted(\"a\", true)"});
    // The row is marked done at once, before it starts to leave.
    EXPECT_TRUE(f.shown().upNext->rows[0].ticked);
    EXPECT_EQ(f.shown().upNext->undoText, "\u201cItem a\u201d done");
    f.loop.advance(MainLoop::Duration(600));  // hidden at 0.35 s, faded out at 0.6 s
    EXPECT_EQ(f.rowIds(), Lines{"b"});
    // Counted from the tick, this reaches 600 + 7600 = 8200 ms, the moment the undo bar's fade
    // ends.
    f.loop.advance(MainLoop::Duration(7600));  // gone at 8 s, faded out at 8.2 s
    EXPECT_FALSE(f.shown().upNext->undoText);
    // The main window is brought up before the page is told to open the item, as the log's order
    // shows.
    f.window.actions.open("b");
    f.window.actions.tick("zz");  // gone from the list: nothing
    EXPECT_EQ(f.log.take(), (Lines{"@8200 windows.showMainWindow", "@8200 web.evaluate openAssignmentModal(\"b\")"}));
}

// On a panel too busy to draw, the ticked row stays until a frame has shown it done, then 0.2 s.
TEST(MenuBarPanel, ATickedRowStaysUntilAFrameShowedItDone) {
    PanelFixture f;
    f.page.ready(testsupport::plannerSnapshot({}, {{"dueToday", 2}, {"next", items({"a", "b"})}}));
    f.panel->open();
    // From here no frame reaches the screen until paint() is called, which holds back the row's
    // hiding.
    f.window.paints = false;
    f.window.actions.tick("a");
    // Well past the 0.6 s after which a row is gone when frames are painted; here both rows are
    // still listed.
    f.loop.advance(MainLoop::Duration(1000));
    EXPECT_EQ(f.rowIds(), (Lines{"a", "b"}));
    f.window.paint();
    // The frame comes at 1000 ms, so the row is still fully opaque 199 ms later. It starts to fade
    // at 200 ms and is gone at 199 + 251 = 450 ms, which is 0.2 s of waiting and 0.25 s of fading.
    f.loop.advance(MainLoop::Duration(199));
    EXPECT_EQ(f.shown().fades.rows[0].opacity, 1);
    f.loop.advance(MainLoop::Duration(251));
    EXPECT_EQ(f.rowIds(), Lines{"b"});
}

// On screen, a fade is drawn frame by frame through the fades alone, its first frame at its
// change and its last at its end, when the row leaves the drawing; with reduce motion on, the
// hidden row leaves at once and no frame follows.
TEST(MenuBarPanel, UpNextsFadesAreDrawnFrameByFrameFromTheirChangeToTheirEnd) {
    for (const bool reduce : {false, true}) {
        SCOPED_TRACE(reduce ? "reduce motion" : "motion");
        PanelFixture f;
        f.window.look.reduceMotion = reduce;
        f.page.ready(testsupport::plannerSnapshot({}, {{"dueToday", 2}, {"next", items({"a", "b"})}}));
        f.panel->open();
        f.window.actions.tick("a");
        // One millisecond before the row is hidden at 350 ms; its check mark's fill has already
        // run to its end.
        f.loop.advance(MainLoop::Duration(349));
        ASSERT_EQ(f.rowIds(), (Lines{"a", "b"}));
        EXPECT_EQ(f.shown().fades.rows[0].fill, 1);
        f.loop.advance(MainLoop::Duration(1));
        // Taken exactly at the change, so the counts below measure the fade alone and not the
        // drawings for opening and ticking.
        const int drawings = f.window.drawings, frames = f.window.fadeFrames;
        if (reduce) {
            EXPECT_EQ(f.rowIds(), Lines{"b"});
            // Runs past 600 ms, where the fade would have ended, to show that no late frame comes
            // either.
            f.loop.advance(MainLoop::Duration(300));
            EXPECT_EQ(f.window.fadeFrames, frames);
            continue;
        }
        EXPECT_EQ(f.rowIds(), (Lines{"a", "b"}));
        // Half of the 250 ms fade, hence an opacity near 0.5. The tolerance allows for the last
        // frame having come a little earlier.
        f.loop.advance(MainLoop::Duration(125));
        // The full drawing is not repeated during the fade; only the fade frames go up.
        EXPECT_EQ(f.window.drawings, drawings);
        EXPECT_GT(f.window.fadeFrames, frames + 5);
        EXPECT_NEAR(f.shown().fades.rows[0].opacity, 0.5, 0.1);
        // 350 + 125 + 124 = 599 ms: the row is still in the list, and it leaves with the next
        // millisecond.
        f.loop.advance(MainLoop::Duration(124));
        EXPECT_EQ(f.rowIds(), (Lines{"a", "b"}));
        f.loop.advance(MainLoop::Duration(1));
        EXPECT_EQ(f.rowIds(), Lines{"b"});
        // The fades shrink together with the rows, so both lists keep the same positions.
        EXPECT_EQ(f.shown().fades.rows.size(), 1u);
    }
}

// The same rules as in the panel state's own tests, here reached through the window's events,
// which shows that the panel passes them on.
TEST(MenuBarPanel, ShownPlaysOnEachShowingButNotOnAKeyChangeWhileOpen) {
    PanelFixture f;
    f.page.ready();
    EXPECT_FALSE(f.panel->state().shown());
    f.panel->open();
    EXPECT_TRUE(f.panel->state().shown());
    using testsupport::FakeMenuBarWindow;
    // Still open after losing the keyboard: unchanged.
    f.window.events.resignedKey(FakeMenuBarWindow::kWindow);
    f.loop.advance(MainLoop::Duration(300));
    EXPECT_TRUE(f.panel->state().shown());
    // Closed: false 0.3 s later.
    f.window.events.resignedKey(FakeMenuBarWindow::kWindow);
    f.window.close();
    // The 0.3 s run from the loss of the key, not from the closing; in virtual time both happen at
    // the same instant.
    f.loop.advance(MainLoop::Duration(299));
    EXPECT_TRUE(f.panel->state().shown());
    f.loop.advance(MainLoop::Duration(1));
    EXPECT_FALSE(f.panel->state().shown());
    // Another window's changes are ignored; the panel's own key brings it back.
    f.window.events.becameKey(99);
    EXPECT_FALSE(f.panel->state().shown());
    f.window.events.becameKey(FakeMenuBarWindow::kWindow);
    EXPECT_TRUE(f.panel->state().shown());
}

// What a program left empty is named, so that it can say so.
TEST(MenuBarPanel, ServicesNameThoseLeftEmpty) {
    // The names come in the order in which the services are declared, and the comparison depends
    // on it.
    EXPECT_EQ(MenuBarPanel::Services{}.unset(),
              (std::vector<std::string>{"applyDockPolicy", "toggleFloatingTimer", "floatingTimerVisible",
                                        "openSettings", "checkForUpdates", "quit", "activate"}));
    // An empty lambda counts as set; only a service that holds no function at all, such as nullptr
    // here, is named.
    MenuBarPanel::Services services{.applyDockPolicy = [] {},
                                    .toggleFloatingTimer = [] {},
                                    .floatingTimerVisible = [] { return false; },
                                    .openSettings = [] {},
                                    .checkForUpdates = [] {},
                                    .quit = [] {},
                                    .activate = nullptr};
    EXPECT_EQ(services.unset(), std::vector<std::string>{"activate"});
}

}  // namespace
}  // namespace talvor
