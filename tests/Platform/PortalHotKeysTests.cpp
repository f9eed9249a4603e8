#include "Platform/PortalHotKeys.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Morvane/Runtime/MainLoop.h"
#include "tests/support/CallLog.h"
#include "tests/support/FakeDefaults.h"
#include "tests/support/FakeHotKeys.h"
#include "tests/support/FakeHotKeysPortal.h"
#include "tests/support/RunTask.h"

namespace talvor {
namespace {

using K = KeyCombination;
using Lines = std::vector<std::string>;
using testsupport::FakeHotKeysPortal;

struct PortalFixture {
    morvane::MainLoop loop{morvane::MainLoop::Clock::virtualTime};
    testsupport::CallLog log{loop};
    testsupport::FakeDefaults defaults{log};
    testsupport::FakeHotKeys grabs{log};
    FakeHotKeysPortal portal{log};
    Lines said;
    PortalHotKeys keys{{portal, grabs, &defaults,
                        [](const std::string& name) { return name == "quickAdd" ? "Quick add" : ""; },
                        [this](const std::string& line) { said.push_back(line); }}};

    void declare() {
        for (const auto& [name, combination] : {std::pair{"quickAdd", K{K::super | K::alt, "Space"}},
                                                std::pair{"timerToggle", K{K::super | K::alt, "T"}}})
            keys.bind(name, combination, [this, name = std::string(name)] { log.add("ran " + name); });
    }
    // Declared, the session made and the keys bound: the desktop bound quick add alone, to its own
    // trigger.
    void boundByTheDesktop() {
        declare();
        loop.runUntilIdle();
        portal.sessionMade();
        loop.runUntilIdle();
        portal.bound("talvor2", {});
        loop.runUntilIdle();
        portal.bound("talvor3", {{"quickAdd", "Quick add", "Ctrl+Alt+Space"}});
        loop.runUntilIdle();
        log.take();
    }
    Lines step() {
        loop.runUntilIdle();
        return log.take();
    }
};

TEST(PortalHotKeys, TheDesktopBindsTheDeclaredKeysAndItsPressesRunTheirHandlers) {
    PortalFixture f;
    f.declare();
    EXPECT_EQ(f.step(), (Lines{"@0 portal.listen", "@0 portal.offer", "@0 portal.createSession talvor1 talvor"}));
    EXPECT_FALSE(f.keys.boundByDesktop());
    f.portal.sessionMade();
    // Each name with its title (or its name) and its combination in the portal's words.
    EXPECT_EQ(f.step(), (Lines{"@0 portal.bind talvor2 quickAdd=LOGO+ALT+space (Quick add) timerToggle=LOGO+ALT+t "
                               "(timerToggle)"}));
    EXPECT_TRUE(f.keys.boundByDesktop());
    EXPECT_TRUE(testsupport::runTask(f.loop, f.keys.opened()));
    f.portal.bound("talvor2", {{"quickAdd", "Quick add", "Super+Alt+Space"}});
    EXPECT_EQ(f.step(), (Lines{"@0 portal.list talvor3"}));
    // What the desktop lists is what it bound: another trigger for quick add, none for the timer.
    f.portal.bound("talvor3", {{"quickAdd", "Quick add", "Ctrl+Alt+Space"}});
    f.step();
    EXPECT_EQ(f.keys.desktopTrigger("quickAdd"), "Ctrl+Alt+Space");
    EXPECT_EQ(f.keys.desktopTrigger("timerToggle"), "");
    EXPECT_EQ(f.keys.desktopTrigger("runningLate"), std::nullopt);
    EXPECT_EQ(f.keys.combination("quickAdd"), (K{K::super | K::alt, "Space"}));
    f.portal.activate("quickAdd");
    f.portal.activate("timerToggle");
    EXPECT_EQ(f.step(), (Lines{"@0 ran quickAdd", "@0 ran timerToggle"}));
    // The student changes a trigger in the desktop's settings.
    f.portal.change({{"timerToggle", "", "Super+T"}});
    EXPECT_EQ(f.keys.desktopTrigger("timerToggle"), "Super+T");
    EXPECT_EQ(f.keys.desktopTrigger("quickAdd"), "");
    EXPECT_TRUE(f.said.empty());
}

TEST(PortalHotKeys, SignalsFromAnyoneButThePortalOrForAnotherSessionAreIgnored) {
    PortalFixture f;
    f.declare();
    f.step();
    // A session handed out by another program on the bus is not taken.
    f.portal.respond("talvor1", 0, "/org/freedesktop/portal/desktop/session/1_42/forged", std::nullopt, ":1.99");
    EXPECT_EQ(f.step(), Lines{});
    EXPECT_FALSE(f.keys.boundByDesktop());
    f.portal.sessionMade();
    f.step();
    f.portal.bound("talvor2", {});
    f.step();
    struct Case {
        const char* sender;
        const char* session;
    };
    const Case forged[] = {
        {":1.99", FakeHotKeysPortal::kSession},
        {"org.freedesktop.portal.Desktop", FakeHotKeysPortal::kSession},
        {FakeHotKeysPortal::kPortal, "/org/freedesktop/portal/desktop/session/1_42/other"},
    };
    for (const Case& c : forged) {
        SCOPED_TRACE(std::string(c.sender) + " " + c.session);
        f.portal.activate("quickAdd", true, c.sender, c.session);
        EXPECT_EQ(f.step(), Lines{});
    }
    // Nor an answer to our listing, nor a change of triggers.
    f.portal.respond("talvor3", 0, std::nullopt, std::vector<HotKeysPortal::HotKey>{{"quickAdd", "", "Forged"}},
                     ":1.99");
    f.portal.change({{"quickAdd", "", "Forged"}}, ":1.99");
    f.step();
    EXPECT_EQ(f.keys.desktopTrigger("quickAdd"), "");
    f.portal.activate("quickAdd");
    EXPECT_EQ(f.step(), (Lines{"@0 ran quickAdd"}));
}

TEST(PortalHotKeys, WithoutThePortalsSessionTheGrabsTakeEveryName) {
    struct Case {
        const char* why;
        std::optional<HotKeysPortal::Offer> offered;
        bool refuseCalls;
        std::optional<std::uint32_t> sessionAnswer;  // none: no answer comes
        bool logged;
    };
    // The calls, without the times: the silent portal's are 25 s on.
    const auto unstamped = [](Lines lines) {
        for (std::string& line : lines) line.erase(0, line.find(' ') + 1);
        return lines;
    };
    const HotKeysPortal::Offer offer{1, FakeHotKeysPortal::kPortal, FakeHotKeysPortal::kOurs};
    const Case cases[] = {
        {"no GlobalShortcuts", std::nullopt, false, std::nullopt, false},
        {"version 0", HotKeysPortal::Offer{0, FakeHotKeysPortal::kPortal, FakeHotKeysPortal::kOurs}, false,
         std::nullopt, false},
        {"the call refused", offer, true, std::nullopt, true},
        {"the session refused", offer, false, 2u, true},
        {"the student said no", offer, false, 1u, true},
        {"no answer", offer, false, std::nullopt, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        PortalFixture f;
        f.portal.offered = c.offered;
        f.portal.refuseCalls = c.refuseCalls;
        f.keys.setCombination("timerToggle", K{K::super | K::alt, "K"});  // while asking
        f.declare();
        Lines grabbed = f.step();
        if (c.sessionAnswer) f.portal.respond("talvor1", *c.sessionAnswer, FakeHotKeysPortal::kSession);
        f.loop.advance(std::chrono::seconds(25));
        for (std::string& line : f.step()) grabbed.push_back(std::move(line));
        ASSERT_GE(grabbed.size(), 2u);
        EXPECT_EQ(unstamped(Lines(grabbed.end() - 2, grabbed.end())),
                  (Lines{"keys.bind quickAdd Super+Alt+Space", "keys.bind timerToggle Super+Alt+T"}));
        EXPECT_FALSE(testsupport::runTask(f.loop, f.keys.opened()));
        EXPECT_FALSE(f.keys.boundByDesktop());
        EXPECT_EQ(f.keys.desktopTrigger("quickAdd"), std::nullopt);
        EXPECT_EQ(f.said.size(), c.logged ? 1u : 0u);
        // The grabs' from then on; the combination kept while asking is theirs to read.
        EXPECT_EQ(std::get<std::string>(f.defaults.values.at("hotKey.timerToggle")), "<Super><Alt>k");
        f.keys.bind("runningLate", K{K::super | K::alt, "L"}, [] {});
        f.keys.setEnabled(false);
        EXPECT_EQ(unstamped(f.step()), (Lines{"keys.bind runningLate Super+Alt+L", "keys.off"}));
        f.grabs.release("quickAdd");
        EXPECT_EQ(unstamped(f.step()), (Lines{"ran quickAdd"}));
    }
}

TEST(PortalHotKeys, ARepeatOfAHeldPressRunsNothingWhereTheDesktopTellsReleases) {
    PortalFixture f;
    f.boundByTheDesktop();
    // Before any release is told, each press runs: a desktop may tell none.
    f.portal.activate("quickAdd");
    f.portal.activate("quickAdd");
    EXPECT_EQ(f.step(), (Lines{"@0 ran quickAdd", "@0 ran quickAdd"}));
    f.portal.activate("quickAdd", false);
    f.portal.activate("quickAdd");
    f.portal.activate("quickAdd");  // the key held
    f.portal.activate("quickAdd", false);
    f.portal.activate("quickAdd");
    EXPECT_EQ(f.step(), (Lines{"@0 ran quickAdd", "@0 ran quickAdd"}));
}

TEST(PortalHotKeys, ACombinationSetOrRemovedIsKeptAndBoundAgain) {
    PortalFixture f;
    f.defaults.values["hotKey.timerToggle"] = std::string("<Super><Alt>k");
    f.boundByTheDesktop();
    EXPECT_EQ(f.keys.combination("timerToggle"), (K{K::super | K::alt, "K"}));

    f.keys.setCombination("quickAdd", K{K::ctrl | K::shift, "Space"});
    f.keys.setCombination("quickAdd", K{K::ctrl | K::shift, "A"});  // before the binding goes: bound once
    EXPECT_EQ(f.step(), (Lines{"@0 defaults.set hotKey.quickAdd", "@0 defaults.set hotKey.quickAdd",
                               "@0 portal.bind talvor4 quickAdd=CTRL+SHIFT+a (Quick add) timerToggle=LOGO+ALT+k "
                               "(timerToggle)"}));
    f.portal.bound("talvor4", {});
    EXPECT_EQ(f.step(), (Lines{"@0 portal.list talvor5"}));
    f.portal.bound("talvor5", {{"quickAdd", "Quick add", "Ctrl+Shift+A"}});
    f.step();
    EXPECT_EQ(f.keys.desktopTrigger("quickAdd"), "Ctrl+Shift+A");

    // Removed: no longer asked for, shown unbound, and a press of what the desktop still holds
    // runs nothing.
    f.keys.removeCombination("quickAdd");
    EXPECT_EQ(f.step(), (Lines{"@0 defaults.set hotKey.quickAdd",
                               "@0 portal.bind talvor6 timerToggle=LOGO+ALT+k "
                               "(timerToggle)"}));
    EXPECT_EQ(f.keys.combination("quickAdd"), std::nullopt);
    EXPECT_EQ(f.keys.desktopTrigger("quickAdd"), "");
    f.portal.activate("quickAdd");
    // Switched off while a hot key is recorded: nothing runs.
    f.keys.setEnabled(false);
    f.portal.activate("timerToggle");
    f.keys.setEnabled(true);
    f.portal.activate("timerToggle", false);
    f.portal.activate("timerToggle");
    EXPECT_EQ(f.step(), (Lines{"@0 ran timerToggle"}));

    // The student turned the desktop's dialog down: nothing is bound, and the log says so.
    f.portal.respond("talvor6", 1, std::nullopt);
    f.step();
    EXPECT_EQ(f.keys.desktopTrigger("timerToggle"), "");
    EXPECT_EQ(f.said, (Lines{"the desktop bound none of the global hot keys"}));
}

TEST(PortalHotKeys, APortalThatRestartsIsAskedForANewSessionAndTheKeysBoundAgain) {
    constexpr const char* kRestarted = ":1.80";
    PortalFixture f;
    f.boundByTheDesktop();
    // A binding sent to the portal before, never answered now.
    f.keys.setCombination("timerToggle", K{K::super | K::alt, "K"});
    EXPECT_EQ(f.step().back(),
              "@0 portal.bind talvor4 quickAdd=LOGO+ALT+space (Quick add) timerToggle=LOGO+ALT+k "
              "(timerToggle)");
    f.portal.restart(kRestarted);
    EXPECT_EQ(f.step(), (Lines{"@0 portal.offer", "@0 portal.createSession talvor5 talvor"}));
    EXPECT_FALSE(f.keys.boundByDesktop());
    EXPECT_EQ(f.keys.desktopTrigger("quickAdd"), std::nullopt);
    // The old portal's session is gone: its presses run nothing, nor the new one's before its session.
    f.portal.activate("quickAdd", true, FakeHotKeysPortal::kPortal);
    f.portal.activate("quickAdd", true, kRestarted);
    EXPECT_EQ(f.step(), Lines{});
    f.portal.respond("talvor5", 0, FakeHotKeysPortal::kSession, std::nullopt, kRestarted);
    EXPECT_EQ(f.step(), (Lines{"@0 portal.bind talvor6 quickAdd=LOGO+ALT+space (Quick add) timerToggle=LOGO+ALT+k "
                               "(timerToggle)"}));
    EXPECT_TRUE(f.keys.boundByDesktop());
    f.portal.respond("talvor6", 0, std::nullopt, std::vector<HotKeysPortal::HotKey>{}, kRestarted);
    EXPECT_EQ(f.step(), (Lines{"@0 portal.list talvor7"}));
    f.portal.respond("talvor7", 0, std::nullopt,
                     std::vector<HotKeysPortal::HotKey>{{"timerToggle", "timerToggle", "Super+Alt+K"}}, kRestarted);
    f.step();
    EXPECT_EQ(f.keys.desktopTrigger("timerToggle"), "Super+Alt+K");
    f.portal.activate("timerToggle", true, FakeHotKeysPortal::kPortal);
    f.portal.activate("timerToggle", true, kRestarted);
    EXPECT_EQ(f.step(), (Lines{"@0 ran timerToggle"}));
    // A late answer of the portal before binds nothing; the name's owner unchanged asks nothing.
    f.portal.bound("talvor4", {{"quickAdd", "Quick add", "Forged"}});
    f.portal.restart(kRestarted);
    EXPECT_EQ(f.step(), Lines{});
    EXPECT_EQ(f.keys.desktopTrigger("quickAdd"), "");
    EXPECT_TRUE(f.said.empty());
}

TEST(PortalHotKeys, ARestartedPortalThatGivesNoSessionIsSaidAndTheGrabsTakeTheKeys) {
    struct Case {
        const char* why;
        std::optional<std::uint32_t> sessionAnswer;  // none: no answer comes
        bool offered;
    };
    const Case cases[] = {{"refused", 2u, true}, {"silent", std::nullopt, true}, {"no GlobalShortcuts now", 0u, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        PortalFixture f;
        f.boundByTheDesktop();
        if (!c.offered) f.portal.offered = std::nullopt;
        f.portal.restart(":1.80");
        Lines grabbed = f.step();
        if (c.sessionAnswer) f.portal.respond("talvor4", *c.sessionAnswer, std::nullopt, std::nullopt, ":1.80");
        f.loop.advance(std::chrono::seconds(25));
        for (std::string& line : f.step()) grabbed.push_back(std::move(line));
        ASSERT_GE(grabbed.size(), 2u);
        EXPECT_NE(grabbed.back().find("keys.bind timerToggle Super+Alt+T"), std::string::npos) << grabbed.back();
        EXPECT_FALSE(f.keys.boundByDesktop());
        EXPECT_EQ(f.said, c.offered
                              ? Lines{"the desktop's GlobalShortcuts portal gave no session for the global hot keys"}
                              : Lines{});
        f.grabs.release("quickAdd");
        EXPECT_NE(f.step().back().find("ran quickAdd"), std::string::npos);
    }
}

}  // namespace
}  // namespace talvor
