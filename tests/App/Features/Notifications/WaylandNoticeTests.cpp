/*
 * Drives WaylandNotice against a fake notification centre, fake defaults and fake dialogs, which
 * write what they are asked into one shared call log. A main loop on virtual time stands under
 * them, so the test alone decides when seconds pass. The fixture acts on the notice, runs the loop
 * until it is idle and then takes the log, so an expectation sees just the calls made since the
 * last take. Further tests compare the notice's static texts directly.
 */
#include "App/Features/Notifications/WaylandNotice.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "Morvane/Runtime/MainLoop.h"
#include "tests/support/services/CallLog.h"
#include "tests/support/services/FakeDefaults.h"
#include "tests/support/services/FakeDesktop.h"
#include "tests/support/services/FakeNotifications.h"

namespace talvor {
namespace {

// The order of the members matters: the log is built on the loop, the fakes on the log and the
// notice on the fakes. Destruction runs the other way, so the notice goes first.
struct NoticeFixture {
    morvane::MainLoop loop{morvane::MainLoop::Clock::virtualTime};
    testsupport::CallLog log{loop};
    testsupport::FakeDefaults defaults{log};
    testsupport::FakeNotifications centre{log};
    testsupport::FakeDialogs dialogs{log};
    WaylandNotice notice{centre, defaults, dialogs};

    std::vector<std::string> start(bool wayland, bool onXWayland, bool keysFromDesktop = false) {
        // An empty list says that the desktop left no hot key out. It is told before the start.
        if (keysFromDesktop) notice.hotKeysOff({});
        notice.started(wayland, onXWayland);
        loop.runUntilIdle();
        std::vector<std::string> notices;
        // The start may log other calls too; only added notifications are kept. The lines can be
        // moved out because the loop holds the taken vector until it ends.
        for (std::string& line : log.take())
            if (line.find("notifications.add") != std::string::npos) notices.push_back(std::move(line));
        return notices;
    }
    // What the window with the whole text says, as the notice's click or the menu opens it.
    std::vector<std::string> showText() {
        // Unlike in start, nothing is filtered here, so an unexpected call of another kind would
        // show up in the tests' counts.
        notice.showText();
        loop.runUntilIdle();
        return log.take();
    }
};

std::string windowSaying(const std::string& body) {
    return "@0 dialogs.alert " + std::string(WaylandNotice::kTitle) + " [OK] title=On This Desktop detail=" + body;
}

// The notification holds a title and a line, as the desktops' banners show them whole; its click
// opens the rest.
TEST(WaylandNotice, TheFirstStartOnWaylandSaysOnceThatThereIsMoreToRead) {
    NoticeFixture f;
    // A start on X11 must not use up the single notice: the Wayland start that follows on the same
    // object still gives it.
    EXPECT_TRUE(f.start(false, false).empty());  // X11: nothing to say
    EXPECT_EQ(f.start(true, true),
              std::vector<std::string>{"@0 notifications.add wayland-session [WAYLAND] Some features work differently "
                                       "/ Click to read what changes on this desktop. silent"});
    EXPECT_LE(std::string_view(WaylandNotice::kNoticeTitle).size(), 32u);
    EXPECT_LE(std::string_view(WaylandNotice::kNoticeLine).size(), 48u);
    // Said for good: not at the next start, nor in the next run.
    EXPECT_TRUE(f.start(true, true).empty());
    // Going from XWayland to none changes the window's text, yet brings no second notice.
    EXPECT_TRUE(f.start(true, false).empty());
}

TEST(WaylandNotice, ItsWindowTellsWhatTheSessionTakesAwayOneAtATime) {
    NoticeFixture f;
    f.start(true, true);
    // No hotKeysOff call came before this, and the window then tells of all hot keys as off.
    EXPECT_EQ(f.showText(),
              std::vector<std::string>{windowSaying(WaylandNotice::body(true, WaylandNotice::kHotKeysOff))});
    // Up already: not a second one. Answered: the next opens again.
    f.dialogs.shownFor = std::chrono::seconds(5);
    // The fake dialog now stays up for five virtual seconds. The first call opens it, the second
    // logs nothing while it is up, and once the clock has moved five seconds a third opens it
    // again.
    EXPECT_EQ(f.showText().size(), 1u);
    EXPECT_TRUE(f.showText().empty());
    f.loop.advance(std::chrono::seconds(5));
    EXPECT_EQ(f.showText().size(), 1u);
}

TEST(WaylandNotice, WithoutXWaylandItAlsoTellsOfTheWindowsPlaces) {
    NoticeFixture f;
    f.start(true, false);
    const std::vector<std::string> said = f.showText();
    // An ASSERT, since said[0] is read below and must exist.
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0], windowSaying(WaylandNotice::body(false, WaylandNotice::kHotKeysOff)));
    // Every loss is told, the windows' places only here.
    for (const char* loss : {WaylandNotice::kShieldOff, WaylandNotice::kIdleFromDesktop, WaylandNotice::kHotKeysOff,
                             WaylandNotice::kWindowsLoose})
        EXPECT_NE(said[0].find(loss), std::string::npos) << loss;
    // The opposite case: with XWayland (true) the body must leave the windows' places out.
    EXPECT_EQ(WaylandNotice::body(true, WaylandNotice::kHotKeysOff).find(WaylandNotice::kWindowsLoose),
              std::string::npos);
}

TEST(WaylandNotice, WhereTheDesktopBindsTheHotKeysItTellsOnlyOfWhatStaysOff) {
    NoticeFixture f;
    f.start(true, true, true);
    const std::vector<std::string> said = f.showText();
    ASSERT_EQ(said.size(), 1u);
    EXPECT_NE(said[0].find(WaylandNotice::kShieldOff), std::string::npos) << said[0];
    EXPECT_NE(said[0].find(WaylandNotice::kIdleFromDesktop), std::string::npos) << said[0];
    // Searches for the bare words, so a sentence naming just some of the keys would be caught as
    // well as the full constant.
    EXPECT_EQ(said[0].find("hot keys"), std::string::npos) << said[0];
}

// The keys the desktop left out are told with their commands, the others not at all.
TEST(WaylandNotice, TheHotKeysTheDesktopLeftOutAreToldWithTheirCommands) {
    struct Case {
        std::vector<std::string> off;
        std::string said;
    };
    // No keys give no text, and all four give the general constant. The last case passes its keys
    // in another order than the sentence lists them, so the order is the function's own. There the
    // timer gets two commands, and highlighted text is named as having none.
    const Case cases[] = {
        {{}, ""},
        {{"quickAdd", "quickAddSelection", "timerToggle", "runningLate"}, WaylandNotice::kHotKeysOff},
        {{"runningLate"},
         "These hot keys don't work on this desktop session: Running late. In the desktop's keyboard settings, add a "
         "shortcut that runs \"talvor-planner talvorplanner://late\" for running late."},
        {{"quickAddSelection", "timerToggle", "quickAdd"},
         "These hot keys don't work on this desktop session: Quick add, Add highlighted text, Start or pause the "
         "timer. In the desktop's keyboard settings, add a shortcut that runs \"talvor-planner talvorplanner://add\" "
         "for quick add, or \"talvor-planner talvorplanner://timer/on\" or \"talvor-planner "
         "talvorplanner://timer/off\" to start or pause the timer. Adding highlighted text has no command."},
    };
    for (const Case& c : cases) EXPECT_EQ(WaylandNotice::hotKeysSaying(c.off), c.said);
    // The window says what the desktop told last.
    NoticeFixture f;
    f.start(true, true);
    // Told after the start, so the text can't be fixed at that point: showText has to use the
    // newest list.
    f.notice.hotKeysOff({"runningLate"});
    EXPECT_EQ(f.showText(), std::vector<std::string>{windowSaying(
                                WaylandNotice::body(true, WaylandNotice::hotKeysSaying({"runningLate"})))});
}

}  // namespace
}  // namespace talvor
