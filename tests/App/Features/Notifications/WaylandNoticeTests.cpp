#include "App/Features/Notifications/WaylandNotice.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "Morvane/Runtime/MainLoop.h"
#include "tests/support/CallLog.h"
#include "tests/support/FakeDefaults.h"
#include "tests/support/FakeDesktop.h"
#include "tests/support/FakeNotifications.h"

namespace talvor {
namespace {

struct NoticeFixture {
    morvane::MainLoop loop{morvane::MainLoop::Clock::virtualTime};
    testsupport::CallLog log{loop};
    testsupport::FakeDefaults defaults{log};
    testsupport::FakeNotifications centre{log};
    testsupport::FakeDialogs dialogs{log};
    WaylandNotice notice{centre, defaults, dialogs};

    std::vector<std::string> start(bool wayland, bool onXWayland, bool keysFromDesktop = false) {
        notice.started(wayland, onXWayland, keysFromDesktop);
        loop.runUntilIdle();
        std::vector<std::string> notices;
        for (std::string& line : log.take())
            if (line.find("notifications.add") != std::string::npos) notices.push_back(std::move(line));
        return notices;
    }
    // What the window with the whole text says, as the notice's click or the menu opens it.
    std::vector<std::string> showText() {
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
    EXPECT_TRUE(f.start(false, false).empty());  // X11: nothing to say
    EXPECT_EQ(f.start(true, true),
              std::vector<std::string>{"@0 notifications.add wayland-session [WAYLAND] Some features work differently "
                                       "/ Click to read what changes on this desktop. silent"});
    EXPECT_LE(std::string_view(WaylandNotice::kNoticeTitle).size(), 32u);
    EXPECT_LE(std::string_view(WaylandNotice::kNoticeLine).size(), 48u);
    // Said for good: not at the next start, nor in the next run.
    EXPECT_TRUE(f.start(true, true).empty());
    EXPECT_TRUE(f.start(true, false).empty());
}

TEST(WaylandNotice, ItsWindowTellsWhatTheSessionTakesAwayOneAtATime) {
    NoticeFixture f;
    f.start(true, true);
    EXPECT_EQ(f.showText(), std::vector<std::string>{windowSaying(WaylandNotice::body(true, false))});
    // Up already: not a second one. Answered: the next opens again.
    f.dialogs.shownFor = std::chrono::seconds(5);
    EXPECT_EQ(f.showText().size(), 1u);
    EXPECT_TRUE(f.showText().empty());
    f.loop.advance(std::chrono::seconds(5));
    EXPECT_EQ(f.showText().size(), 1u);
}

TEST(WaylandNotice, WithoutXWaylandItAlsoTellsOfTheWindowsPlaces) {
    NoticeFixture f;
    f.start(true, false);
    const std::vector<std::string> said = f.showText();
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0], windowSaying(WaylandNotice::body(false, false)));
    // Every loss is told, the windows' places only here.
    for (const char* loss : {WaylandNotice::kShieldOff, WaylandNotice::kIdleFromDesktop, WaylandNotice::kHotKeysOff,
                             WaylandNotice::kWindowsLoose})
        EXPECT_NE(said[0].find(loss), std::string::npos) << loss;
    EXPECT_EQ(WaylandNotice::body(true, false).find(WaylandNotice::kWindowsLoose), std::string::npos);
}

TEST(WaylandNotice, WhereTheDesktopBindsTheHotKeysItTellsOnlyOfWhatStaysOff) {
    NoticeFixture f;
    f.start(true, true, true);
    const std::vector<std::string> said = f.showText();
    ASSERT_EQ(said.size(), 1u);
    EXPECT_NE(said[0].find(WaylandNotice::kShieldOff), std::string::npos) << said[0];
    EXPECT_NE(said[0].find(WaylandNotice::kIdleFromDesktop), std::string::npos) << said[0];
    EXPECT_EQ(said[0].find("hot keys"), std::string::npos) << said[0];
}

}  // namespace
}  // namespace talvor
