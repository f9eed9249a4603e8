/*
 * Runs MainWindow against a fake web host and a fake view, with time moved by hand. The fakes
 * write to one log that stamps each line with the virtual milliseconds, so a whole sequence of
 * screens can be compared exactly. Tests push in load events, page chrome, desktop changes and the
 * welcome's decision, then read the log or ask the view what it would paint. Taking the log also
 * empties it, so each comparison covers only what happened since the last one. The loop and log
 * come before the fakes that use them, and the window comes last, so it is destroyed first.
 */
#include "App/Window/MainWindow.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Morvane/Runtime/MainLoop.h"
#include "tests/support/program/FakeWebHost.h"
#include "tests/support/services/CallLog.h"
#include "tests/support/services/FakeMainWindowView.h"
#include "tests/support/services/FakeShell.h"

namespace talvor {
namespace {

using morvane::MainLoop;
using Lines = std::vector<std::string>;

// Walks through a failed load, a retry and a finished load. The clock stands at 7000 at the
// failure, 7500 at the retry, 9500 when the page is there and 29500 for the second half.
TEST(MainWindow, ScreensFollowTheLoadStateEachStartingAfresh) {
    MainLoop loop{MainLoop::Clock::virtualTime};
    testsupport::CallLog log{loop};
    testsupport::FakeDefaults defaults{log};
    testsupport::FakeWebHost web{log, defaults};
    testsupport::FakeMainWindowView view{log};
    Welcome welcome(defaults);
    // Held by pointer so that the window can be destroyed while the loop goes on running.
    auto window = std::make_unique<MainWindow>(web.host, view, welcome);
    morvane::spawn(web.host.start());
    // Long enough to pass all three steps of the loading screen: shown at 400, the bar at 600 and
    // the slow notice at 6000.
    loop.advance(MainLoop::Duration(7000));
    web.view->loadEvent(WebView::LoadEvent::failed, {WebView::LoadFailure::Domain::other, false, "gone"});
    loop.advance(MainLoop::Duration(500));
    view.tryAgain();  // Return or the button
    loop.advance(MainLoop::Duration(2000));
    web.view->loadEvent(WebView::LoadEvent::finished);
    // The retry began at 7500, so its slow notice would fall at 13500. The page came at 9500, and
    // the log must hold nothing after that.
    loop.advance(MainLoop::Duration(20'000));
    // The retry's steps count from 7500, not from the first load: 7500 + 400 = 7900 and 7500 + 600
    // = 8100.
    EXPECT_EQ(
        log.take(),
        (Lines{"@0 screen loading", "@0 welcome hidden", "@0 screen loading moving", "@0 web.create",
               "@0 web.load http://127.0.0.1:8123/planner.html", "@400 screen loading shown moving",
               "@600 screen loading shown bar moving", "@6000 screen loading shown bar slow moving",
               "@7000 screen offline Can\u2019t reach Planner | Talvor Planner opens as soon as this computer can "
               "reach 127.0.0.1. | Try Again",
               "@7500 screen loading", "@7500 web.load http://127.0.0.1:8123/planner.html",
               "@7500 screen loading moving", "@7900 screen loading shown moving",
               "@8100 screen loading shown bar moving", "@9500 screen page"}));

    // The band paints the page's colours; the loading screen the dark ones of a dark theme.
    Chrome dark;
    dark.sidebarWidth = 100;
    dark.theme = "dark";
    web.host.chrome.set(dark);
    EXPECT_EQ(view.band(300).size(), 3u);
    EXPECT_EQ(view.band(300)[1].width, 100);
    // Loading again takes the page off the screen, so the band has to change from three fills to
    // one.
    web.host.load();
    const Color darkScreen{10 / 255.0, 10 / 255.0, 13 / 255.0, 1};
    EXPECT_EQ(view.loading.background, darkScreen);
    // Over a page not showing, the band continues the screen: the loading screen's colour, or
    // nothing of its own over the offline screen's window background.
    EXPECT_EQ(view.band(300), (std::vector<MainWindowView::Fill>{{0, 300, darkScreen}}));
    // The welcome over it all until "Get started".
    welcome.decide(false);
    view.dismiss();
    EXPECT_EQ(view.welcome.buttonText, (Color{0, 0, 0, 1}));  // on a light button, the theme dark
    EXPECT_EQ(defaults.boolValue("welcomeSeen"), true);
    // The load at 29500 would show its screen at 29900. The window goes before that, and the ten
    // seconds that follow must add no line.
    window.reset();
    loop.advance(MainLoop::Duration(10'000));
    // Gone with its window, the screen's task draws nothing more.
    EXPECT_EQ(log.take(), (Lines{"@29500 appearance dark", "@29500 screen loading",
                                 "@29500 web.load http://127.0.0.1:8123/planner.html",
                                 "@29500 welcome Your assignments and study plan, right on your computer | Get started",
                                 "@29500 defaults.set welcomeSeen", "@29500 welcome hidden"}));
}

// The failure comes at 100, before the loading screen's first step at 400, so the offline screen
// follows a loading screen that never became visible.
TEST(MainWindow, OverTheOfflineScreenTheBandPaintsNothingOfItsOwn) {
    MainLoop loop{MainLoop::Clock::virtualTime};
    testsupport::CallLog log{loop};
    testsupport::FakeDefaults defaults{log};
    testsupport::FakeWebHost web{log, defaults};
    testsupport::FakeMainWindowView view{log};
    Welcome welcome(defaults);
    MainWindow window(web.host, view, welcome);
    morvane::spawn(web.host.start());
    loop.advance(MainLoop::Duration(100));
    web.view->loadEvent(WebView::LoadEvent::failed, {WebView::LoadFailure::Domain::other, false, "gone"});
    loop.advance(MainLoop::Duration(100));
    // Makes sure that the empty band below belongs to the offline state and not to a load still
    // under way.
    ASSERT_EQ(web.host.state.get().kind, LoadState::Kind::offline);
    EXPECT_TRUE(view.band(300).empty());
}

// The identifier may have text around "main", as in "app-main-1", but case counts: "Main" is
// refused.
TEST(MainWindow, IsMainWhenItsIdentifierSaysSo) {
    EXPECT_FALSE(MainWindow::isMain(std::nullopt));  // not a window, or one without an identifier
    EXPECT_FALSE(MainWindow::isMain(""));
    EXPECT_FALSE(MainWindow::isMain("Main"));
    EXPECT_FALSE(MainWindow::isMain("floating-timer"));
    EXPECT_TRUE(MainWindow::isMain("main"));
    EXPECT_TRUE(MainWindow::isMain("app-main-1"));
}

// A main window on its fakes, still on the loading screen, with the log empty. The members are
// built in the order written and destroyed in reverse, so the window goes before everything it
// refers to.
struct Shown {
    MainLoop loop{MainLoop::Clock::virtualTime};
    testsupport::CallLog log{loop};
    testsupport::FakeDefaults defaults{log};
    testsupport::FakeWebHost web{log, defaults};
    testsupport::FakeMainWindowView view{log};
    Welcome welcome{defaults};
    // Optional so that the constructor can set up the view before the window exists.
    std::optional<MainWindow> window;
    explicit Shown(bool desktopDark = false) {
        // Set before the window is built, so that it starts out with the desktop's style.
        view.desktopIsDark = desktopDark;
        window.emplace(web.host, view, welcome);
        // Drops the lines logged while the window was built, so tests see only what they cause.
        log.take();
    }
};

TEST(MainWindow, TheBandGoesInFullScreenOfTheMainWindowOnly) {
    Shown s;
    s.view.fullScreen("main", true);
    EXPECT_TRUE(s.window->fullScreen());
    s.view.fullScreen("floating-timer", false);  // another window leaves the band alone
    s.view.fullScreen(std::nullopt, false);
    EXPECT_TRUE(s.window->fullScreen());
    s.view.fullScreen("main", false);
    // Two lines for four notices: those for another window and for no identifier left no trace.
    // Outside full screen the band is 28 high.
    EXPECT_EQ(s.log.take(), (Lines{"@0 band height 0", "@0 band height 28"}));
}

// Only the exact words "dark" and "light" force an appearance. "system", an empty theme and "Dark"
// with a capital leave the desktop's style in charge and log no appearance line.
TEST(MainWindow, ThePageThemeForcesTheAppearanceElseTheDesktopsHolds) {
    struct Case {
        const char* theme;
        bool desktopDark;
        // The appearance lines expected in the log, empty where the desktop's style holds; the
        // field after it is the darkness that results either way.
        Lines forced;
        bool dark;
    };
    const Case cases[] = {
        {"dark", false, {"@0 appearance dark"}, true},
        {"light", true, {"@0 appearance light"}, false},
        {"system", true, {}, true},
        {"", false, {}, false},
        {"Dark", true, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.theme);
        Shown s(c.desktopDark);
        Chrome chrome;
        chrome.theme = c.theme;
        s.web.host.chrome.set(chrome);
        Lines seen = s.log.take();
        // A change of chrome may log other lines as well; only those about the appearance are
        // compared.
        std::erase_if(seen, [](const std::string& line) { return !line.starts_with("@0 appearance"); });
        EXPECT_EQ(seen, c.forced);
        EXPECT_EQ(s.window->dark(), c.dark);
        EXPECT_EQ(s.view.loading.background, c.dark ? (Color{10 / 255.0, 10 / 255.0, 13 / 255.0, 1})
                                                    : (Color{250 / 255.0, 250 / 255.0, 251 / 255.0, 1}));
    }
    // Back to the desktop's once the page stops forcing.
    Shown s;
    Chrome chrome;
    chrome.theme = "dark";
    s.web.host.chrome.set(chrome);
    // Going back to "system" after a forced theme logs "appearance desktop", while "system" from
    // the start, as in the table, logs nothing.
    chrome.theme = "system";
    s.web.host.chrome.set(chrome);
    Lines seen = s.log.take();
    std::erase_if(seen, [](const std::string& line) { return !line.starts_with("@0 appearance"); });
    EXPECT_EQ(seen, (Lines{"@0 appearance dark", "@0 appearance desktop"}));
}

// The desktop's dark style turned on while the program runs reaches the screens at once.
TEST(MainWindow, TheDesktopTurningDarkRedrawsTheLoadingScreenAndTheBand) {
    Shown s;
    const Color darkScreen{10 / 255.0, 10 / 255.0, 13 / 255.0, 1};
    // The screen has to start light, or the check after the change would prove nothing.
    ASSERT_NE(s.view.loading.background, darkScreen);
    s.view.desktopIsDark = true;
    // The flag is set before the notice, so that whoever reads it on the notice finds the new
    // value.
    s.view.desktopAppearanceChanged();
    EXPECT_EQ(s.view.loading.background, darkScreen);
    EXPECT_EQ(s.view.band(300), (std::vector<MainWindowView::Fill>{{0, 300, darkScreen}}));
}

TEST(MainWindow, TheWelcomeCoversTheBandToo) {
    Shown s;
    morvane::spawn(s.web.host.start());
    // Lets the spawned start run first, as the load event below needs the web view it creates.
    s.loop.runUntilIdle();
    s.web.view->loadEvent(WebView::LoadEvent::finished);
    Chrome chrome;
    chrome.sidebarWidth = 100;
    s.web.host.chrome.set(chrome);
    // With the page showing and a sidebar set, the band would have three fills; the welcome
    // replaces them with one in the light background colour across the full width.
    s.welcome.decide(false);
    const Color light{250 / 255.0, 250 / 255.0, 251 / 255.0, 1};
    EXPECT_EQ(s.view.band(300), (std::vector<MainWindowView::Fill>{{0, 300, light}}));
    s.view.dismiss();
    EXPECT_EQ(s.view.band(300).size(), 3u);  // the page's colours again
}

// The setting changes after the window is built and before the welcome appears, so it has to be
// read when the welcome is shown. Each pass gets a fresh window, so neither run affects the other.
TEST(MainWindow, TheWelcomesHeadingRisesUnlessTheDesktopLeavesMotionOut) {
    for (const bool reduce : {false, true}) {
        Shown s;
        s.view.reduce = reduce;
        s.welcome.decide(false);
        EXPECT_EQ(s.view.welcome.rises, !reduce) << "reduced motion " << reduce;
    }
}

}  // namespace
}  // namespace talvor
