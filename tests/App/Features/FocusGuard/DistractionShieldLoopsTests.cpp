#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "App/Features/FocusGuard/DistractionShield.h"
#include "tests/support/fixtures/SteppedClock.h"
#include "tests/support/program/FakePlannerPage.h"
#include "tests/support/program/Telling.h"
#include "tests/support/services/CallLog.h"
#include "tests/support/services/FakeDesktopApplications.h"
#include "tests/support/services/FakePresence.h"

// The shield's reactions on the virtual loop: hide and quit loops, the note, allowances, the
// sweep when a focus period begins and the front-tab watch, over a recording workspace.
namespace talvor {
namespace {

using morvane::JSONObject;
using morvane::MainLoop;
using testsupport::plannerSnapshot;
using Lines = std::vector<std::string>;

const JSONObject kRunning{{"state", "running"}};
const JSONObject kPaused{{"state", "paused"}};
const JSONObject kBreak{{"state", "running"}, {"kind", "break"}};
const char* const kTitle = "note.show You\u2019re in a study session | ";

struct ShieldFixture {
    MainLoop loop{MainLoop::Clock::virtualTime};
    testsupport::CallLog log{loop};
    testsupport::FakePlannerPage page{loop, log};
    testsupport::FakeDesktopApplications workspace{log};
    testsupport::FakeScriptRunner scripts{log};
    testsupport::FakeNotePanel panel{log};
    Observed<PlannerSnapshot::Instant> clock;
    testsupport::LoopClock wallClock{loop, 0.0};
    std::optional<DistractionShield> shield;

    explicit ShieldFixture(bool strict = false) {
        page.start();
        page.finishLoad();
        DistractionShield::setApps(page.defaults, {{"com.example.game", "Game"}, {"org.chat", "Chat"}});
        if (strict) page.defaults.set("shieldStrict", true);
        shield.emplace(
            DistractionShield::Services{page.web, page.defaults, workspace, scripts, panel, clock, wallClock});
        shield->install();
        log.take();
    }
    // The page posts a snapshot and the fan-out hands it to the shield; what the page itself
    // logs is left out.
    void post(const JSONObject& timer, const JSONObject& top = {}) {
        Lines before = log.take();
        kept.insert(kept.end(), before.begin(), before.end());
        page.post(plannerSnapshot(timer, top));
        log.take();
        testsupport::tell(*shield, page.web.snapshot.get());
    }
    // What the shield did since the last look.
    Lines take() {
        Lines lines = std::exchange(kept, {});
        for (std::string& line : log.take()) lines.push_back(std::move(line));
        return lines;
    }
    Lines kept;
    void at(std::int64_t ms) { loop.advance(MainLoop::Duration(ms) - loop.now()); }
};

// "@100 app.hide com.example.game", … one per `every` ms from `first`, `count` of them.
Lines requests(const std::string& what, std::int64_t first, std::int64_t every, int count) {
    Lines lines;
    for (int i = 0; i < count; ++i) lines.push_back("@" + std::to_string(first + i * every) + " " + what);
    return lines;
}

Lines joined(Lines a, const Lines& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(DistractionShieldLoops, ABlockedAppBroughtForwardIsHiddenUpTo15TimesWithOneNote) {
    ShieldFixture f;
    f.post(kRunning);
    auto game = f.workspace.launch("com.example.game");
    f.workspace.activate(game);
    f.workspace.activate(game);  // the launch and the activation: a second loop, the same note
    f.at(5999);
    Lines expected{std::string("@0 ") + kTitle +
                   "Game is hidden until it ends (25:00 left). | [Allow for 5 Minutes] [Back to Work*]"};
    // Two loops, each 0.1 s after its trigger and then every 0.15 s, 15 requests each.
    for (const std::string& line : requests("app.hide com.example.game", 100, 150, 15)) {
        expected.push_back(line);
        expected.push_back(line);
    }
    EXPECT_EQ(f.take(), expected);
    f.at(6000);
    EXPECT_EQ(f.take(), Lines{"@6000 note.close"});

    // An application that hides on the first request gets no second one.
    game->hidden = false;
    game->hidesOnRequest = true;
    f.workspace.activate(game);
    f.at(20'000);
    EXPECT_EQ(f.take(), (Lines{std::string("@6000 ") + kTitle +
                                   "Game is hidden until it ends (25:00 left). | [Allow for 5 Minutes] "
                                   "[Back to Work*]",
                               "@6100 app.hide com.example.game", "@12000 note.close"}));
}

TEST(DistractionShieldLoops, StrictModeAsksToQuitAtOnceThenEveryHalfSecondUpTo10TimesThenHides) {
    ShieldFixture f(true);
    f.post(kRunning);
    auto game = f.workspace.launch("com.example.game");
    game->hidesOnRequest = true;  // but never quits
    f.workspace.activate(game);
    f.at(5000);
    // The note says it was asked, not that it closed: it runs on.
    EXPECT_EQ(f.take(), joined({"@0 app.terminate com.example.game",
                                std::string("@0 ") + kTitle +
                                    "Game was asked to quit (25:00 left). | [5 More Minutes] [Back to Work*]"},
                               requests("app.terminate com.example.game", 500, 500, 9)));
    // Still running half a second after the tenth request: hidden as the gentle mode hides.
    f.at(6000);
    EXPECT_EQ(f.take(), (Lines{"@5100 app.hide com.example.game",
                               "@5100 note.detail Game is hidden until it ends (25:00 left).", "@6000 note.close"}));
    EXPECT_TRUE(f.workspace.application(game->processId)->hidden);

    // One that quits on the first request is asked once, and never hidden.
    auto chat = f.workspace.launch("org.chat");
    chat->quitsOnRequest = true;
    f.workspace.activate(chat);
    f.at(8000);
    EXPECT_EQ(f.take(), (Lines{"@6000 app.terminate org.chat",
                               std::string("@6000 ") + kTitle +
                                   "Chat is closed until it ends (25:00 left). | [5 More Minutes] [Back to Work*]"}));
}

// A program that answers the request to quit with a question of its own (whether to save its
// work) is asked no more: another request would press it while the student has not answered.
// It keeps running, and after the tenth step it is hidden with its question.
TEST(DistractionShieldLoops, StrictModeAsksNoMoreOnceTheAppAsksSomethingThenHidesIt) {
    ShieldFixture f(true);
    f.post(kRunning);
    auto editor = f.workspace.launch("com.example.game");
    editor->asksOnRequest = editor->hidesOnRequest = true;
    f.workspace.activate(editor);
    f.at(6000);
    EXPECT_EQ(f.take(), (Lines{"@0 app.terminate com.example.game",
                               std::string("@0 ") + kTitle +
                                   "Game is asking you something, so it stays open (25:00 left). | "
                                   "[5 More Minutes] [Back to Work*]",
                               "@5100 app.hide com.example.game",
                               "@5100 note.detail Game is hidden until it ends (25:00 left).", "@6000 note.close"}));
    EXPECT_FALSE(editor->terminated);

    // One already asking when the period begins is never asked at all; hidden all the same.
    f.post(kPaused);
    editor->hidden = false;
    auto chat = f.workspace.launch("org.chat");
    chat->asking = chat->hidesOnRequest = true;
    f.take();
    f.post(kRunning);
    f.at(12'000);
    EXPECT_EQ(f.take(), (Lines{"@11100 app.hide com.example.game", "@11100 app.hide org.chat"}));
    EXPECT_FALSE(chat->terminated);
}

// Another user's window of a blocked application (an administrator's, say) is none of the
// shield's business, and a terminal asked to close would end the jobs in it: strict mode hides it.
TEST(DistractionShieldLoops, StrictModeLeavesAnotherUsersAppAloneAndOnlyHidesATerminal) {
    ShieldFixture f(true);
    auto othersGame = f.workspace.launch("com.example.game");
    othersGame->foreign = true;
    auto terminal = f.workspace.launch("org.chat");
    terminal->terminal = terminal->hidesOnRequest = true;
    f.post(kRunning);
    f.at(1000);
    EXPECT_EQ(f.take(), Lines{"@100 app.hide org.chat"});

    f.workspace.activate(othersGame);
    f.at(7000);
    EXPECT_EQ(f.take(), Lines{});

    terminal->hidden = false;
    f.workspace.activate(terminal);
    f.at(7000 + 6000);
    EXPECT_EQ(f.take(), (Lines{std::string("@7000 ") + kTitle +
                                   "Chat is hidden until it ends (25:00 left). | [5 More Minutes] [Back to Work*]",
                               "@7100 app.hide org.chat", "@13000 note.close"}));
    EXPECT_FALSE(terminal->terminated || othersGame->hidden || othersGame->terminated);
}

// A window that cannot tell its process (a remote client's, or one naming none) is the
// student's as far as anyone knows, but a close asked for it could reach another's: hidden only.
TEST(DistractionShieldLoops, StrictModeOnlyHidesAnAppWhoseProcessCannotBeTold) {
    ShieldFixture f(true);
    auto remote = f.workspace.launch("com.example.game");
    remote->ownerUntold = remote->hidesOnRequest = remote->quitsOnRequest = true;
    f.post(kRunning);
    f.at(1000);
    EXPECT_EQ(f.take(), Lines{"@100 app.hide com.example.game"});

    remote->hidden = false;
    f.workspace.activate(remote);
    f.at(1000 + 6000);
    EXPECT_EQ(f.take(), (Lines{std::string("@1000 ") + kTitle +
                                   "Game is hidden until it ends (25:00 left). | [5 More Minutes] [Back to Work*]",
                               "@1100 app.hide com.example.game", "@7000 note.close"}));
    EXPECT_FALSE(remote->terminated);
}

TEST(DistractionShieldLoops, TheSameAppKeepsItsNoteAnotherReplacesItAndEachClosesOnlyItsOwn) {
    ShieldFixture f;
    f.post(kRunning);
    auto game = f.workspace.launch("com.example.game");
    auto chat = f.workspace.launch("org.chat");
    game->hidesOnRequest = chat->hidesOnRequest = true;
    f.workspace.activate(game);
    f.at(3000);
    game->hidden = false;
    f.workspace.activate(game);  // its note is up: kept, not restarted
    f.at(4000);
    f.workspace.activate(chat);
    f.at(9999);
    const std::string gameNote = "Game is hidden until it ends (25:00 left). | [Allow for 5 Minutes] [Back to Work*]";
    const std::string chatNote = "Chat is hidden until it ends (25:00 left). | [Allow for 5 Minutes] [Back to Work*]";
    EXPECT_EQ(f.take(), (Lines{std::string("@0 ") + kTitle + gameNote, "@100 app.hide com.example.game",
                               "@3100 app.hide com.example.game", "@4000 note.close",
                               std::string("@4000 ") + kTitle + chatNote, "@4100 app.hide org.chat"}));
    f.at(10'000);
    EXPECT_EQ(f.take(), Lines{"@10000 note.close"});

    // "Back to Work" closes the note and leaves the application hidden.
    chat->hidden = false;
    f.workspace.activate(chat);
    f.at(10'100);
    f.panel.press("Back to Work");
    f.at(20'000);
    EXPECT_EQ(f.take(),
              (Lines{std::string("@10000 ") + kTitle + chatNote, "@10100 app.hide org.chat", "@10100 note.close"}));
}

TEST(DistractionShieldLoops, NothingHappensOutsideAFocusPeriodOrForWhatIsNotBlocked) {
    struct Case {
        const char* name;
        JSONObject timer, top;
        bool shieldOff = false;
    };
    const Case cases[] = {
        {"break", kBreak, {}},
        {"paused", kPaused, {}},
        {"signed out", kRunning, {{"signedIn", false}}},
        {"locked", kRunning, {{"locked", true}}},
        {"shield off", kRunning, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShieldFixture f;
        if (c.shieldOff) f.page.defaults.set("shieldOn", false);
        f.log.take();
        f.post(c.timer, c.top);
        auto game = f.workspace.launch("com.example.game");
        f.workspace.activate(game);
        f.at(10'000);
        EXPECT_EQ(f.take(), Lines{});
    }
    ShieldFixture f;
    f.post(kRunning);
    f.workspace.launch("com.example.game");
    f.workspace.activate(f.workspace.launch("org.other"));
    f.workspace.activate(std::nullopt, 100);
    f.workspace.activate("com.example.game", std::nullopt);
    f.workspace.activate("com.example.game", 999);  // no such process
    f.at(10'000);
    EXPECT_EQ(f.take(), Lines{});
}

TEST(DistractionShieldLoops, LoopsStopWhenTheFocusPeriodEndsAndPausingClosesTheNote) {
    ShieldFixture f;
    f.post(kRunning);
    auto game = f.workspace.launch("com.example.game");
    f.workspace.activate(game);
    f.at(300);
    f.post(kPaused);
    f.at(5000);
    EXPECT_EQ(f.take(), (Lines{std::string("@0 ") + kTitle +
                                   "Game is hidden until it ends (25:00 left). | [Allow for 5 Minutes] [Back to Work*]",
                               "@100 app.hide com.example.game", "@250 app.hide com.example.game", "@300 note.close"}));
    // A break keeps "running" but stops the loops at their next step.
    f.post(kRunning);
    f.take();
    f.at(5150);
    f.post(kBreak);
    f.at(9000);
    EXPECT_EQ(f.take(), Lines{"@5100 app.hide com.example.game"});
}

// A focus period that ends before the last request to quit leaves the application as it is.
TEST(DistractionShieldLoops, StrictModeHidesNothingOnceTheFocusPeriodHasEnded) {
    ShieldFixture f(true);
    f.post(kRunning);
    auto stubborn = f.workspace.launch("com.example.game");
    f.workspace.activate(stubborn);
    f.at(4600);
    f.take();
    f.post(kPaused);
    f.at(10'000);
    EXPECT_EQ(f.take(), Lines{"@4600 note.close"});
    EXPECT_FALSE(f.workspace.application(stubborn->processId)->hidden);
}

TEST(DistractionShieldLoops, EnteringRunningSweepsTheRunningBlockedAppsAndResetsAllowances) {
    ShieldFixture f(true);
    auto game = f.workspace.launch("com.example.game");
    auto other = f.workspace.launch("org.other");
    auto chat = f.workspace.launch("org.chat");
    game->quitsOnRequest = chat->quitsOnRequest = true;
    f.post(kRunning);
    f.at(1000);
    EXPECT_EQ(f.take(), (Lines{"@0 app.terminate com.example.game", "@0 app.terminate org.chat"}));

    // The one allowance of the period is taken; afterwards the note offers none.
    f.workspace.installed = {"com.example.game"};
    f.workspace.activate("com.example.game", std::nullopt);
    game->terminated = false;
    game->quitsOnRequest = false;
    f.workspace.activate(game);
    f.panel.press("5 More Minutes");
    f.at(2000);
    chat->terminated = false;
    f.workspace.activate(chat);
    f.at(2100);
    const std::string chatNote = "Chat is closed until it ends (25:00 left). | [Back to Work*]";
    EXPECT_EQ(f.take(),
              (Lines{"@1000 app.terminate com.example.game",
                     std::string("@1000 ") + kTitle +
                         "Game was asked to quit (25:00 left). | [5 More Minutes] [Back to Work*]",
                     "@1000 note.close", "@1000 app.unhide com.example.game", "@1000 app.activate com.example.game",
                     "@2000 app.terminate org.chat", std::string("@2000 ") + kTitle + chatNote}));

    // A pause and a resume begin a new period: the sweep, and a new allowance on offer. Still
    // running, a kind changing from "break" does not sweep.
    f.post(kPaused);
    chat->terminated = false;
    f.post(kRunning);
    f.post(kBreak);
    f.post(kRunning);
    f.at(2200);
    chat->terminated = false;
    f.workspace.activate(chat);
    f.at(2300);
    EXPECT_EQ(f.take(), (Lines{"@2100 note.close", "@2100 app.terminate com.example.game",
                               "@2100 app.terminate org.chat", "@2200 app.terminate org.chat",
                               std::string("@2200 ") + kTitle +
                                   "Chat is closed until it ends (25:00 left). | [5 More Minutes] [Back to Work*]"}));
    (void)other;
}

TEST(DistractionShieldLoops, AnAllowanceLetsTheAppBackForFiveMinutesThenRechecksAt301Seconds) {
    // Non-strict: unhidden and activated; at 301 s hidden again, with a note as it is in front.
    {
        ShieldFixture f;
        f.post(kRunning);
        auto game = f.workspace.launch("com.example.game");
        game->hidesOnRequest = true;
        f.workspace.activate(game);
        f.at(100);
        f.panel.press("Allow for 5 Minutes");
        game->active = true;
        f.workspace.activate(game);  // allowed: left alone, no note
        f.at(300'999);
        f.take();
        f.at(301'200);
        EXPECT_EQ(f.take(), (Lines{std::string("@301100 ") + kTitle +
                                       "Game is hidden until it ends (25:00 left). | "
                                       "[Allow for 5 Minutes] [Back to Work*]",
                                   "@301200 app.hide com.example.game"}));
    }
    // Non-strict: an instance the student hid meanwhile is left alone, without a note.
    {
        ShieldFixture f;
        f.post(kRunning);
        auto game = f.workspace.launch("com.example.game");
        f.workspace.activate(game);
        f.at(100);
        f.panel.press("Allow for 5 Minutes");
        game->hidden = true;
        f.at(310'000);
        EXPECT_EQ(f.take(), (Lines{std::string("@0 ") + kTitle +
                                       "Game is hidden until it ends (25:00 left). | [Allow for 5 Minutes] "
                                       "[Back to Work*]",
                                   "@100 app.hide com.example.game", "@100 note.close",
                                   "@100 app.unhide com.example.game", "@100 app.activate com.example.game"}));
    }
    // Strict, the app quit: launched again from where it is installed, asked to quit at 301 s;
    // not in front, so no note. Once over, the allowance no longer holds the app back.
    {
        ShieldFixture f(true);
        f.post(kRunning);
        auto game = f.workspace.launch("com.example.game");
        game->quitsOnRequest = true;
        f.workspace.activate(game);
        f.workspace.installed = {"com.example.game"};
        f.panel.press("5 More Minutes");
        f.at(1000);
        auto again = f.workspace.launch("com.example.game");
        f.at(301'000);
        EXPECT_EQ(f.take(), (Lines{"@0 app.terminate com.example.game",
                                   std::string("@0 ") + kTitle +
                                       "Game is closed until it ends (25:00 left). | [5 More Minutes] "
                                       "[Back to Work*]",
                                   "@0 note.close", "@0 workspace.open com.example.game",
                                   "@301000 app.terminate com.example.game"}));
        f.workspace.apps.clear();
        again = f.workspace.launch("com.example.game");
        again->active = true;
        f.workspace.activate(again);  // the allowance is over: closed again
        f.at(302'000);
        f.take();
        f.panel.press("Back to Work");
        f.post(kPaused);
        f.at(1'000'000);
        EXPECT_EQ(f.take(), Lines{"@302000 note.close"});
    }
}

TEST(DistractionShieldLoops, TheNoteCountsDownWithTheClockAndNamesAnUnlistedAppThatApp) {
    ShieldFixture f;
    f.post({{"state", "running"}, {"running", true}, {"endAt", 90'000}});
    auto game = f.workspace.launch("com.example.game");
    game->hidesOnRequest = true;
    f.workspace.activate(game);
    f.clock.set(PlannerSnapshot::Instant{} + std::chrono::seconds(1));
    f.at(200);
    f.panel.press("Allow for 5 Minutes");
    f.clock.set(PlannerSnapshot::Instant{} + std::chrono::seconds(2));  // no note up: nothing
    // Taken off the list during the allowance, and in front at the re-check.
    DistractionShield::setApps(f.page.defaults, {{"org.chat", "Chat"}});
    game->active = true;
    f.at(301'300);
    const std::string buttons = " | [Allow for 5 Minutes] [Back to Work*]";
    EXPECT_EQ(f.take(),
              (Lines{std::string("@0 ") + kTitle + "Game is hidden until it ends (01:30 left)." + buttons,
                     "@0 note.detail Game is hidden until it ends (01:29 left).", "@100 app.hide com.example.game",
                     "@200 note.close", "@200 app.unhide com.example.game", "@200 app.activate com.example.game",
                     "@200 defaults.set shieldApps",
                     std::string("@301200 ") + kTitle + "That app is hidden until it ends (01:28 left)." + buttons,
                     "@301300 app.hide com.example.game"}));
}

TEST(DistractionShieldLoops, TheNoteDetailReadsTheTimeLeftInMinutesAndSeconds) {
    using Outcome = ShieldNote::Outcome;
    struct Case {
        bool strict, withSnapshot;
        JSONObject timer;
        std::string expected;
        Outcome outcome = Outcome::closed;
    };
    const Case cases[] = {
        {false, true, {{"secs", 1500}}, "Steam is hidden until it ends (25:00 left)."},
        {true, true, {{"secs", 3}}, "Steam is closed until it ends (00:03 left)."},
        {false, true, {{"secs", 125 * 60}}, "Steam is hidden until it ends (125:00 left)."},
        {false, true, {{"running", true}, {"endAt", 64'001}}, "Steam is hidden until it ends (01:05 left)."},
        {false, false, {}, "Steam is hidden until it ends."},
        // Strict mode says what became of the program; gentle mode only ever hides.
        {true, true, {{"secs", 60}}, "Steam is hidden until it ends (01:00 left).", Outcome::hidden},
        {true, true, {{"secs", 60}}, "Steam was asked to quit (01:00 left).", Outcome::asked},
        {true, false, {}, "Steam was asked to quit.", Outcome::asked},
        {true, true, {{"secs", 60}}, "Steam is asking you something, so it stays open (01:00 left).", Outcome::asking},
        {false, true, {{"secs", 60}}, "Steam is hidden until it ends (01:00 left).", Outcome::asking},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        const ShieldNote note{"Steam", c.strict, true, {}, {}, c.outcome};
        const std::optional<PlannerSnapshot> snapshot =
            c.withSnapshot ? PlannerSnapshot::decode(morvane::JSONValue(plannerSnapshot(c.timer)).description())
                           : std::nullopt;
        ASSERT_EQ(snapshot.has_value(), c.withSnapshot);
        EXPECT_EQ(note.detail(snapshot, PlannerSnapshot::Instant{}), c.expected);
    }
}

TEST(DistractionShieldLoops, TheFrontTabWatchRunsEvery1500MsWhileFocusingWithSitesBlocked) {
    ShieldFixture f;
    f.workspace.front = f.workspace.launch("com.google.Chrome");
    std::string tab = "https://www.example.org/watch";
    f.scripts.answer = [&](const std::string& source) -> std::optional<ScriptRunner::Result> {
        if (source.find("return URL of") != std::string::npos) return ScriptRunner::Result{false, std::nullopt, tab};
        return std::nullopt;
    };
    // No site blocked: no watch, and a browser coming to the front runs nothing.
    f.post(kRunning);
    f.workspace.activate(f.workspace.front);
    f.at(4000);
    EXPECT_EQ(f.take(), Lines{});

    f.page.defaults.set("shieldSites", morvane::JSONValue::Array{morvane::JSONValue("example.org")});
    f.post(kPaused);
    f.post({{"state", "running"}, {"secs", 65}});
    f.at(5500);
    tab = "data:text/html;base64,AAAA";  // the page replaced: left alone
    f.at(7000);
    f.post(kPaused);
    f.at(10'000);
    const std::string read = DistractionShield::readScript(DistractionShield::browsers[1]);
    const auto line = [](std::string text) {
        for (char& c : text)
            if (c == '\n') c = '|';
        return text;
    };
    const std::string write = line(DistractionShield::writeScript(DistractionShield::browsers[1],
                                                                  DistractionShield::sessionPage("example.org", 65)));
    EXPECT_EQ(
        f.take(),
        (Lines{"@4000 defaults.set shieldSites", "@4000 script.compile " + line(read), "@4000 script.run " + line(read),
               "@4000 script.compile " + write, "@4000 script.run " + write, "@5500 script.run " + line(read),
               "@5500 script.compile " + write, "@5500 script.run " + write, "@7000 script.run " + line(read)}));
}

}  // namespace
}  // namespace talvor
