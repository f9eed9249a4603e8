#include "Platform/PortalHotKeys.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Morvane/Runtime/MainLoop.h"
#include "tests/support/fixtures/RunTask.h"
#include "tests/support/services/CallLog.h"
#include "tests/support/services/FakeDefaults.h"
#include "tests/support/services/FakeHotKeys.h"
#include "tests/support/services/FakeHotKeysPortal.h"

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

constexpr const char* kOff =
    "global hot keys are off: a Wayland session lets no program take keys pressed in other programs' windows, "
    "XWayland's included, and ";
const std::string kLeftOutTimer =
    "some global hot keys are off: the desktop's GlobalShortcuts portal bound only some of them, not timerToggle";

// The calls, without the times.
Lines unstamped(Lines lines) {
    for (std::string& line : lines) line.erase(0, line.find(' ') + 1);
    return lines;
}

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
    // The timer's key, listed by no answer to a binding, is off, and the log says so.
    EXPECT_EQ(f.said, Lines{kLeftOutTimer});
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
        std::string said;
    };
    const HotKeysPortal::Offer offer{1, FakeHotKeysPortal::kPortal, FakeHotKeysPortal::kOurs};
    const std::string noSession = std::string(kOff) + "the desktop's GlobalShortcuts portal gave no session";
    const Case cases[] = {
        {"no portal", std::nullopt, false, std::nullopt, std::string(kOff) + "no desktop portal is running"},
        {"no GlobalShortcuts", HotKeysPortal::Offer{0, FakeHotKeysPortal::kPortal, FakeHotKeysPortal::kOurs}, false,
         std::nullopt, std::string(kOff) + "the desktop's portal offers no GlobalShortcuts"},
        {"the call refused", offer, true, std::nullopt, noSession},
        {"the session refused", offer, false, 2u, noSession},
        {"the student said no", offer, false, 1u, noSession},
        {"no answer", offer, false, std::nullopt, noSession},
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
        EXPECT_EQ(f.said, Lines{c.said});
        // The grabs' from then on; the combination kept while asking is theirs to read.
        EXPECT_EQ(std::get<std::string>(f.defaults.values.at("hotKey.timerToggle")), "<Super><Alt>k");
        f.keys.bind("runningLate", K{K::super | K::alt, "L"}, [] {});
        f.keys.setEnabled(false);
        EXPECT_EQ(unstamped(f.step()), (Lines{"keys.bind runningLate Super+Alt+L", "keys.off"}));
        f.grabs.release("quickAdd");
        EXPECT_EQ(unstamped(f.step()), (Lines{"ran quickAdd"}));
    }
}

// A portal still coming up owns its name before it answers for GlobalShortcuts.
TEST(PortalHotKeys, APortalWithoutGlobalShortcutsIsAskedAgainAndEachNewOwnerAfresh) {
    const HotKeysPortal::Offer comingUp{0, FakeHotKeysPortal::kPortal, FakeHotKeysPortal::kOurs};
    {
        SCOPED_TRACE("ready at the third question");
        PortalFixture f;
        f.portal.offered = comingUp;
        f.declare();
        EXPECT_EQ(f.step(), (Lines{"@0 portal.listen", "@0 portal.offer"}));
        f.loop.advance(std::chrono::seconds(1));
        EXPECT_EQ(f.step(), (Lines{"@1000 portal.offer"}));
        f.portal.offered->version = 1;
        f.loop.advance(std::chrono::seconds(1));
        EXPECT_EQ(f.step(), (Lines{"@2000 portal.offer", "@2000 portal.createSession talvor1 talvor"}));
        f.loop.advance(std::chrono::seconds(5));
        EXPECT_EQ(f.step(), Lines{});  // asked no more
        f.portal.sessionMade();
        EXPECT_EQ(f.step().size(), 1u);  // the binding
        EXPECT_TRUE(testsupport::runTask(f.loop, f.keys.opened()));
        EXPECT_TRUE(f.said.empty());
    }
    SCOPED_TRACE("never ready, then restarted 30 times, the last one ready");
    PortalFixture f;
    f.portal.offered = comingUp;
    int told = 0;
    f.keys.onChange([&] { ++told; });
    f.declare();
    f.step();
    f.loop.advance(std::chrono::seconds(10));
    // Asked four times in all, a second apart; off a second after the last.
    EXPECT_EQ(unstamped(f.step()), (Lines{"portal.offer", "portal.offer", "portal.offer",
                                          "keys.bind quickAdd "
                                          "Super+Alt+Space",
                                          "keys.bind timerToggle Super+Alt+T"}));
    EXPECT_FALSE(testsupport::runTask(f.loop, f.keys.opened()));
    EXPECT_EQ(f.said, Lines{std::string(kOff) + "the desktop's portal offers no GlobalShortcuts"});
    for (int restart = 0; restart < 30; ++restart) {
        f.portal.restart(":2." + std::to_string(restart));
        f.loop.advance(std::chrono::milliseconds(300));
    }
    f.step();
    f.loop.advance(std::chrono::seconds(10));
    f.step();
    f.portal.offered->version = 1;
    f.portal.restart(":3.1");
    EXPECT_EQ(unstamped(f.step()), (Lines{"portal.offer", "portal.createSession talvor1 talvor"}));
    f.portal.respond("talvor1", 0, FakeHotKeysPortal::kSession, std::nullopt, ":3.1");
    // The grabs let go, and the keys are the desktop's.
    EXPECT_EQ(unstamped(f.step()), (Lines{"keys.off",
                                          "portal.bind talvor2 quickAdd=LOGO+ALT+space (Quick add) "
                                          "timerToggle=LOGO+ALT+t (timerToggle)"}));
    f.portal.respond("talvor2", 0, std::nullopt, std::vector<HotKeysPortal::HotKey>{}, ":3.1");
    f.step();
    f.portal.respond("talvor3", 0, std::nullopt,
                     std::vector<HotKeysPortal::HotKey>{{"quickAdd", "", "Ctrl+Alt+Space"}, {"timerToggle", "", ""}},
                     ":3.1");
    f.step();
    EXPECT_TRUE(f.keys.boundByDesktop());
    EXPECT_TRUE(f.keys.desktopBound("quickAdd"));
    EXPECT_TRUE(f.keys.desktopBound("timerToggle"));
    EXPECT_GE(told, 2);
    // Said once though every owner but the last offered none.
    EXPECT_EQ(f.said.size(), 1u);
    f.portal.activate("quickAdd", true, ":3.1");
    EXPECT_EQ(unstamped(f.step()), Lines{"ran quickAdd"});
}

TEST(PortalHotKeys, AnOfferAnsweredAfterTheKeysWereSaidOffStillBindsThem) {
    PortalFixture f;
    f.portal.holdOffers = true;
    int told = 0;
    f.keys.onChange([&] { ++told; });
    f.declare();
    f.loop.advance(std::chrono::seconds(5));
    f.step();
    ASSERT_EQ(f.portal.heldOffers.size(), 4u);
    EXPECT_FALSE(testsupport::runTask(f.loop, f.keys.opened()));
    EXPECT_FALSE(f.keys.desktopBound("quickAdd"));
    EXPECT_EQ(told, 1);
    // The second question's answer, late; the others' never come or come to nothing.
    f.portal.heldOffers[1].complete(f.portal.offered);
    f.portal.heldOffers[2].complete(f.portal.offered);
    EXPECT_EQ(unstamped(f.step()), Lines{"portal.createSession talvor1 talvor"});
    f.portal.sessionMade();
    f.step();
    f.portal.bound("talvor2", {{"quickAdd", "", ""}, {"timerToggle", "", ""}});
    f.step();
    f.portal.bound("talvor3", {{"quickAdd", "", ""}, {"timerToggle", "", ""}});
    f.step();
    f.portal.heldOffers[3].complete(std::nullopt);
    f.step();
    EXPECT_TRUE(f.keys.desktopBound("quickAdd"));
    EXPECT_TRUE(f.keys.boundByDesktop());
    EXPECT_GE(told, 2);
    EXPECT_EQ(f.said.size(), 1u);
}

TEST(PortalHotKeys, APortalThatVanishesWhileAskedAgainLeavesTheKeysOffSaidOnce) {
    PortalFixture f;
    f.portal.offered = HotKeysPortal::Offer{0, FakeHotKeysPortal::kPortal, FakeHotKeysPortal::kOurs};
    f.declare();
    f.step();
    f.portal.restart("");  // the name without an owner: nothing to ask
    f.portal.offered.reset();
    f.loop.advance(std::chrono::seconds(1));
    EXPECT_EQ(unstamped(f.step()),
              (Lines{"portal.offer", "keys.bind quickAdd Super+Alt+Space", "keys.bind timerToggle Super+Alt+T"}));
    f.loop.advance(std::chrono::seconds(30));
    EXPECT_EQ(f.step(), Lines{});
    EXPECT_EQ(f.said, Lines{std::string(kOff) + "no desktop portal is running"});
}

// The program ends while a portal is asked again and its answers are outstanding: none of them,
// nor a timer, reaches the hot keys that are gone.
TEST(PortalHotKeys, NoWaitOutlivesTheHotKeys) {
    morvane::MainLoop loop{morvane::MainLoop::Clock::virtualTime};
    testsupport::CallLog log{loop};
    testsupport::FakeHotKeys grabs{log};
    FakeHotKeysPortal portal{log};
    portal.holdOffers = true;
    {
        PortalHotKeys keys{{portal, grabs, nullptr, nullptr, [&](const std::string& line) { log.add(line); }}};
        keys.bind("quickAdd", K{K::super | K::alt, "Space"}, [&] { log.add("ran quickAdd"); });
        loop.advance(std::chrono::milliseconds(1500));
    }
    log.take();
    for (const auto& answered : portal.heldOffers) answered.complete(portal.offered);
    loop.advance(std::chrono::seconds(30));
    EXPECT_EQ(log.take(), Lines{});
}

// A key counts as bound only where the desktop's answer lists it: Debian 12's portal with its KDE
// backend answers a binding with success and an empty list.
TEST(PortalHotKeys, KeysTheDesktopsAnswerLeavesOutAreOffAndSaid) {
    using HotKey = HotKeysPortal::HotKey;
    struct Case {
        const char* why;
        std::vector<HotKey> listed;
        bool quickAdd, timer;
        Lines said;
    };
    const Case cases[] = {
        {"an empty list",
         {},
         false,
         false,
         {std::string(kOff) + "the desktop's GlobalShortcuts portal bound none of them"}},
        {"a list of one", {{"quickAdd", "", "Ctrl+Alt+Space"}}, true, false, {kLeftOutTimer}},
        {"unknown ids and duplicates",
         {{"quickAdd", "", "Ctrl+Alt+Space"}, {"quickAdd", "", "Ctrl+Alt+Q"}, {"timer", "", "T"}, {"", "", ""}},
         true,
         false,
         {kLeftOutTimer}},
        {"both", {{"timerToggle", "", ""}, {"quickAdd", "", "Ctrl+Alt+Space"}}, true, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        PortalFixture f;
        f.declare();
        f.step();
        f.portal.sessionMade();
        f.step();
        f.portal.bound("talvor2", c.listed);  // told of no listing: the binding's answer is all there is
        f.step();
        f.portal.respond("talvor3", 2, std::nullopt);
        f.step();
        EXPECT_TRUE(f.keys.boundByDesktop());
        EXPECT_EQ(f.keys.desktopBound("quickAdd"), c.quickAdd);
        EXPECT_EQ(f.keys.desktopBound("timerToggle"), c.timer);
        EXPECT_EQ(f.said, c.said);
        // The same answer again says nothing new; a removed key is not off.
        f.keys.removeCombination("timerToggle");
        f.step();
        f.portal.bound("talvor4", c.listed);
        f.step();
        f.portal.bound("talvor5", c.listed);
        f.step();
        EXPECT_FALSE(f.keys.desktopBound("timerToggle"));
        EXPECT_EQ(f.said, c.said);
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
    EXPECT_EQ(f.said,
              (Lines{kLeftOutTimer, std::string(kOff) + "the desktop's GlobalShortcuts portal bound none of them"}));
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
    EXPECT_EQ(f.portal.awaited(), 1);
    f.portal.restart(kRestarted);
    EXPECT_EQ(f.step(), (Lines{"@0 portal.offer", "@0 portal.createSession talvor5 talvor"}));
    // The old portal's binding is waited for no more: only the new session is.
    EXPECT_EQ(f.portal.awaited(), 1);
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
    EXPECT_EQ(f.portal.awaited(), 0);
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
        EXPECT_EQ(f.said, (Lines{kLeftOutTimer,
                                 std::string(kOff) + (c.offered ? "the desktop's GlobalShortcuts portal gave no session"
                                                                : "no desktop portal is running")}));
        f.grabs.release("quickAdd");
        EXPECT_NE(f.step().back().find("ran quickAdd"), std::string::npos);
    }
}

}  // namespace
}  // namespace talvor
