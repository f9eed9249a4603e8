#include "App/Features/Notifications/WaylandNotice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Morvane/Runtime/MainLoop.h"
#include "tests/support/CallLog.h"
#include "tests/support/FakeDefaults.h"
#include "tests/support/FakeNotifications.h"

namespace talvor {
namespace {

struct NoticeFixture {
    morvane::MainLoop loop{morvane::MainLoop::Clock::virtualTime};
    testsupport::CallLog log{loop};
    testsupport::FakeDefaults defaults{log};
    testsupport::FakeNotifications centre{log};

    std::vector<std::string> start(bool wayland, bool onXWayland, bool keysFromDesktop = false) {
        WaylandNotice(centre, defaults).started(wayland, onXWayland, keysFromDesktop);
        loop.runUntilIdle();
        std::vector<std::string> notices;
        for (std::string& line : log.take())
            if (line.find("notifications.add") != std::string::npos) notices.push_back(std::move(line));
        return notices;
    }
};

TEST(WaylandNotice, TheFirstStartOnWaylandSaysWhatItTakesAwayOnce) {
    NoticeFixture f;
    EXPECT_TRUE(f.start(false, false).empty());  // X11: nothing to say
    EXPECT_EQ(f.start(true, true),
              std::vector<std::string>{"@0 notifications.add wayland-session " + std::string(WaylandNotice::kTitle) +
                                       " / " + WaylandNotice::body(true, false) + " silent"});
    // Said for good: not at the next start, nor in the next run.
    EXPECT_TRUE(f.start(true, true).empty());
    EXPECT_TRUE(f.start(true, false).empty());
}

TEST(WaylandNotice, WithoutXWaylandItAlsoTellsOfTheWindowsPlaces) {
    NoticeFixture f;
    const std::vector<std::string> said = f.start(true, false);
    ASSERT_EQ(said.size(), 1u);
    EXPECT_NE(said[0].find(WaylandNotice::body(false, false)), std::string::npos) << said[0];
    // Every loss is told, the windows' places only here.
    for (const char* loss : {WaylandNotice::kShieldOff, WaylandNotice::kIdleFromDesktop, WaylandNotice::kHotKeysOff,
                             WaylandNotice::kWindowsLoose})
        EXPECT_NE(said[0].find(loss), std::string::npos) << loss;
    EXPECT_EQ(WaylandNotice::body(true, false).find(WaylandNotice::kWindowsLoose), std::string::npos);
}

TEST(WaylandNotice, WhereTheDesktopBindsTheHotKeysItTellsOnlyOfWhatStaysOff) {
    NoticeFixture f;
    const std::vector<std::string> said = f.start(true, true, true);
    ASSERT_EQ(said.size(), 1u);
    EXPECT_NE(said[0].find(WaylandNotice::kShieldOff), std::string::npos) << said[0];
    EXPECT_NE(said[0].find(WaylandNotice::kIdleFromDesktop), std::string::npos) << said[0];
    EXPECT_EQ(said[0].find("hot keys"), std::string::npos) << said[0];
}

}  // namespace
}  // namespace talvor
