#include "App/Features/FloatingTimer/FloatingTimer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "App/Features/FloatingTimer/FloatingTimerView.h"
#include "App/Timer/TimerPickers.h"
#include "tests/support/fixtures/SteppedClock.h"
#include "tests/support/fixtures/TemporaryFolder.h"
#include "tests/support/program/FakePlannerPage.h"
#include "tests/support/program/Telling.h"
#include "tests/support/services/CallLog.h"
#include "tests/support/services/FakeFloating.h"
#include "tests/support/services/FakeImageDecoder.h"

namespace talvor {
namespace {

using morvane::JSONObject;
using morvane::JSONValue;
using morvane::MainLoop;
using testsupport::plannerSnapshot;
using Lines = std::vector<std::string>;
using Instant = PlannerSnapshot::Instant;
using Status = MusicPlayers::Status;

Lines untimed(Lines lines) {
    for (std::string& line : lines) line = line.substr(line.find(' ') + 1);
    return lines;
}

constexpr std::int64_t kNow = 1'700'000'000;

struct FloatingFixture {
    MainLoop loop{MainLoop::Clock::virtualTime};
    testsupport::CallLog log{loop};
    testsupport::FakePlannerPage page{loop, log};
    std::optional<testsupport::FakeFloatingPanel> panel;
    testsupport::FakeMusicPlayers players;
    StudyMusic music{players};
    Observed<Instant> clock{Instant(std::chrono::seconds(kNow))};
    // The wall clock, which runs on between the clock's ticks.
    testsupport::SteppedClock wallClock{clock.get()};
    std::optional<FloatingTimer> floating;
    // Reads the row's artwork, when set before a launch.
    const ImageDecoder* pictures = nullptr;

    FloatingFixture() {
        page.ready();
        launch();
        log.take();
    }
    // As a launch of the program makes it: no window yet.
    void launch() {
        floating.reset();
        panel.emplace(log);
        floating.emplace(FloatingTimer::Services{*panel, page.defaults, page.web, music, clock,
                                                 [this] { log.add("showMainWindow"); }, wallClock, pictures});
    }
    void post(const JSONObject& snapshot) {
        page.post(snapshot);
        testsupport::tell(*floating, page.web.snapshot.get());
    }
    void state(const char* state, JSONObject timer = {}, JSONObject top = {}) {
        timer.set("state", state);
        post(plannerSnapshot(timer, top));
    }
    Lines take() { return untimed(log.take()); }
    const FloatingTimerCard& card() { return panel->card; }
};

TEST(FloatingTimer, ShowsWhenATimerStartsIfAskedAndHidesWhenItIsReadyAgain) {
    FloatingFixture f;
    const JSONObject ringing{{"ringing", true}};
    // Without either preference a start shows nothing.
    f.state("ready");
    f.state("running");
    EXPECT_EQ(f.take(), Lines{});
    EXPECT_FALSE(f.panel->made);

    // Asked to: the first showing makes the window 20 points in from the work area's right and
    // 20 below the title band's height, clear of a main window's buttons at the top.
    f.page.defaults.values["floatingTimerAutoShow"] = true;
    f.state("ready");
    f.state("running");
    EXPECT_EQ(f.take(), (Lines{"panel.make", "panel.origin 1060,75", "panel.front", "defaults.set floatingTimerOpen"}));
    EXPECT_EQ(f.page.defaults.boolValue("floatingTimerOpen"), true);
    EXPECT_EQ(f.card().width, 360);
    EXPECT_EQ(f.card().height, 112);

    // Back to ready from running, paused or ringing hides it, the preference kept.
    struct Case {
        const char* from;
        JSONObject timer;
    };
    const Case cases[] = {{"running", {}}, {"paused", {}}, {"running", ringing}, {"ready", ringing}};
    for (const Case& c : cases) {
        f.state(c.from, c.timer);
        if (!f.panel->visible) f.floating->show();
        f.take();
        f.state("ready");
        EXPECT_EQ(f.take(), Lines{"panel.out"}) << c.from;
    }
    EXPECT_EQ(f.page.defaults.boolValue("floatingTimerOpen"), true);
    // Open but not auto-showing: it comes back at the next start.
    f.page.defaults.values.erase("floatingTimerAutoShow");
    f.state("running");
    EXPECT_EQ(f.take(), (Lines{"panel.front", "defaults.set floatingTimerOpen"}));

    // Only a start from ready shows it.
    f.state("ready");
    f.state("paused");
    f.take();
    f.state("running");
    EXPECT_EQ(f.take(), Lines{});

    // Signed out: nothing, and the state is forgotten, so a start right after shows nothing.
    f.state("ready");
    f.take();
    f.post(plannerSnapshot({{"state", "ready"}}, {{"signedIn", false}}));
    EXPECT_EQ(f.floating->lastState(), std::nullopt);
    f.state("running");
    EXPECT_EQ(f.take(), Lines{});
    // A signed-out snapshot leaves a visible window visible.
    f.floating->show();
    f.post(plannerSnapshot({{"state", "running"}}, {{"signedIn", false}}));
    EXPECT_TRUE(f.panel->visible);
    EXPECT_EQ(f.card().signInText, std::optional<std::string>("Sign in to Talvor Planner"));

    // A locked planner still shows it at a start, asking the student to sign in.
    f.floating->toggle();
    f.page.defaults.values["floatingTimerAutoShow"] = true;
    f.post(plannerSnapshot({{"state", "ready"}}, {{"locked", true}}));
    f.take();
    f.post(plannerSnapshot({{"state", "running"}}, {{"locked", true}}));
    EXPECT_EQ(f.take(), (Lines{"panel.front", "defaults.set floatingTimerOpen"}));
    EXPECT_TRUE(f.card().signInText);
}

TEST(FloatingTimer, TogglesAndHidesFromOutside) {
    FloatingFixture f;
    f.floating->toggle();
    EXPECT_TRUE(f.floating->isVisible());
    EXPECT_EQ(f.page.defaults.boolValue("floatingTimerOpen"), true);
    f.floating->toggle();
    EXPECT_FALSE(f.floating->isVisible());
    EXPECT_EQ(f.page.defaults.boolValue("floatingTimerOpen"), false);
    f.floating->toggle();
    f.take();
    // The card's own "Hide Floating Timer".
    f.state("running");
    const auto& more = f.card().moreMenu;
    ASSERT_EQ(more.back().title, "Hide Floating Timer");
    more.back().action();
    EXPECT_EQ(f.take(), (Lines{"panel.out", "defaults.set floatingTimerOpen"}));
    EXPECT_EQ(f.page.defaults.boolValue("floatingTimerOpen"), false);
}

TEST(FloatingTimer, FollowsADragAndComesBackWhereItWasLeft) {
    FloatingFixture f;
    f.floating->drag(false);  // no window yet
    f.floating->show();
    f.take();
    f.panel->mouse = {500, 300};
    f.card().drag(false);
    f.panel->mouse = {530, 290};
    f.card().drag(false);
    f.panel->mouse = {529.5, 291};
    f.card().drag(false);
    f.card().drag(true);
    EXPECT_EQ(f.take(),
              (Lines{"panel.origin 1060,75", "defaults.set TalvorPlannerFloatingTimer", "panel.origin 1090,65",
                     "defaults.set TalvorPlannerFloatingTimer", "panel.origin 1089.5,66",
                     "defaults.set TalvorPlannerFloatingTimer", "defaults.set TalvorPlannerFloatingTimer"}));
    // A new drag starts from where the last one ended.
    f.panel->mouse = {0, 0};
    f.card().drag(false);
    f.panel->mouse = {30, -10};
    f.card().drag(false);
    EXPECT_EQ(f.panel->origin(), (FloatingPanel::Point{1119.5, 56}));

    f.launch();
    f.floating->show();
    EXPECT_EQ(f.panel->origin(), (FloatingPanel::Point{1119.5, 56}));

    // A saved origin that is not two numbers is the default; without a screen, (0, 0).
    for (const char* saved : {R"({"x":1})", R"({"x":"1","y":2})", "[1,2]", "{", ""}) {
        f.page.defaults.values["TalvorPlannerFloatingTimer"] = std::string(saved);
        f.launch();
        f.floating->show();
        EXPECT_EQ(f.panel->origin(), (FloatingPanel::Point{1060, 75})) << saved;
    }
    f.page.defaults.values.erase("TalvorPlannerFloatingTimer");
    f.launch();
    f.panel->area.reset();
    f.floating->show();
    f.take();
    EXPECT_EQ(f.panel->origin(), (FloatingPanel::Point{0, 0}));
}

// Where the desktop carries out the drag itself (a Wayland session), the panel is told only where
// the window was left: that place is kept for the next launch.
TEST(FloatingTimer, KeepsThePlaceTheDesktopMovedItTo) {
    FloatingFixture f;
    f.floating->show();
    f.panel->setOrigin({400, 520});  // the desktop's move, which the window saw
    f.take();
    f.card().drag(true);
    EXPECT_EQ(f.take(), (Lines{"defaults.set TalvorPlannerFloatingTimer"}));
    f.launch();
    f.floating->show();
    EXPECT_EQ(f.panel->origin(), (FloatingPanel::Point{400, 520}));
}

// A start redraws the card at once, up to a second after the clock's last tick: the time left
// is counted from now, so a 25-minute start reads 25:00, not 25:01.
TEST(FloatingTimerView, CountsFromTheMomentItDraws) {
    FloatingFixture f;
    f.floating->show();
    f.wallClock.set(f.clock.get() + std::chrono::milliseconds(900));
    const double started = double(kNow) * 1000 + 900;
    f.state("running", {{"running", true}, {"endAt", started + 1'500'000}, {"total", 1500}});
    EXPECT_EQ(f.card().time, "25:00");
    f.wallClock.set(f.wallClock.now() + std::chrono::milliseconds(1000));
    f.clock.set(f.wallClock.now());
    EXPECT_EQ(f.card().time, "24:59");
}

TEST(FloatingTimerView, ShowsTheTimerAsTheSnapshotTellsIt) {
    FloatingFixture f;
    f.floating->show();
    const double endAt = double(kNow) * 1000 + 600'000;
    struct Case {
        const char* what;
        JSONObject timer;
        bool dark;
        std::string header, time, symbol, help;
        double bar, opacity;
        Color accent;
    };
    const Color indigo{0.31, 0.275, 0.898, 1}, indigoDark{0.553, 0.518, 1.0, 1};
    const Color green{0.204, 0.78, 0.349, 1}, greenDark{0.188, 0.82, 0.345, 1};
    const Case cases[] = {
        {"ringing while running",
         {{"state", "running"}, {"running", true}, {"endAt", endAt}, {"ringing", true}},
         false,
         "Time\u2019s up",
         "00:00",
         "bell.slash.fill",
         "Stop alarm",
         216,
         1,
         indigo},
        {"running",
         {{"state", "running"}, {"running", true}, {"endAt", endAt}},
         true,
         "Session",
         "10:00",
         "pause.fill",
         "Pause",
         216,
         1,
         indigoDark},
        {"a break",
         {{"state", "running"}, {"running", true}, {"endAt", endAt}, {"kind", "break"}},
         false,
         "Break",
         "10:00",
         "pause.fill",
         "Pause",
         216,
         1,
         green},
        {"a break, dark",
         {{"state", "ready"}, {"kind", "break"}},
         true,
         "Break",
         "25:00",
         "play.fill",
         "Start",
         0,
         1,
         greenDark},
        {"paused",
         {{"state", "paused"}, {"secs", 749.9}},
         false,
         "Paused",
         "12:29",
         "play.fill",
         "Resume",
         180.24,
         0.45,
         indigo},
        {"ready", {}, false, "Session", "25:00", "play.fill", "Start", 0, 1, indigo},
        {"no total: a sliver",
         {{"state", "running"}, {"running", true}, {"endAt", endAt}, {"total", 0}},
         false,
         "Session",
         "10:00",
         "pause.fill",
         "Pause",
         3,
         1,
         indigo},
        {"over an hour",
         {{"secs", 4500}, {"total", 4500}},
         false,
         "Session",
         "75:00",
         "play.fill",
         "Start",
         0,
         1,
         indigo},
        {"another state",
         {{"state", "idle"}, {"secs", 61}},
         false,
         "Session",
         "01:01",
         "play.fill",
         "Start",
         345.36,
         1,
         indigo},
    };
    for (const Case& c : cases) {
        f.panel->dark = c.dark;
        f.post(plannerSnapshot(c.timer));
        const FloatingTimerCard& card = f.card();
        EXPECT_EQ(card.header, c.header) << c.what;
        EXPECT_EQ(card.time, c.time) << c.what;
        EXPECT_EQ(card.main.symbol, c.symbol) << c.what;
        EXPECT_EQ(card.main.help, c.help) << c.what;
        EXPECT_NEAR(card.barWidth, c.bar, 0.01) << c.what;
        EXPECT_EQ(card.barOpacity, c.opacity) << c.what;
        EXPECT_EQ(card.accent, c.accent) << c.what;
        EXPECT_EQ(card.title, "\u2014") << c.what;
        EXPECT_EQ(card.signInText, std::nullopt) << c.what;
    }
    EXPECT_EQ(FloatingTimerView::progress(10, std::nan("")), 0);
    EXPECT_EQ(FloatingTimerView::progress(-10, 5), 1);
    EXPECT_EQ(FloatingTimerView::progress(10, 5), 0);

    // Titles, the class and the assignment menu.
    f.post(
        plannerSnapshot({{"asgnTitle", "Essay"}, {"classId", "c2"}},
                        {{"classes", JSONValue::Array{JSONObject{{"id", "c1"}, {"name", "Maths"}, {"color", "#123"}},
                                                      JSONObject{{"id", "c2"}, {"name", "Art"}, {"color", "red"}}}}}));
    EXPECT_EQ(f.card().title, "Essay");
    EXPECT_EQ(f.card().className, "Art");
    EXPECT_EQ(f.card().classDot, std::nullopt);  // a colour that does not read: the grey dot
    EXPECT_EQ(f.card().greyDotOpacity, 0.5);
    EXPECT_TRUE(f.card().assignmentMenu.empty());
    Lines titles;
    for (const auto& item : f.card().classMenu) titles.push_back(item.separator ? "---" : item.title);
    EXPECT_EQ(titles, (Lines{"No class", "---", "Maths", "Art"}));
    f.post(plannerSnapshot({{"sessionTitle", "Read"},
                            {"asgnTitle", "Essay"},
                            {"classId", "c9"},
                            {"asgnChoices", JSONValue::Array{JSONObject{{"id", "a1"}, {"title", "Essay"}}}}}));
    EXPECT_EQ(f.card().title, "Read");
    EXPECT_EQ(f.card().className, "No class");
    ASSERT_EQ(f.card().assignmentMenu.size(), 3u);
    EXPECT_EQ(f.card().assignmentHelp, "The assignment this time counts toward");
}

TEST(FloatingTimerView, MoreMenuAndPageCalls) {
    FloatingFixture f;
    f.floating->show();
    auto more = [&] {
        Lines out;
        for (const auto& item : f.card().moreMenu)
            out.push_back(item.separator ? "---" : item.title + (item.enabled ? "" : " (off)"));
        return out;
    };
    const Lines tail{"---", "Open Timer in Planner", "Hide Floating Timer"};
    auto with = [&](Lines head) {
        head.insert(head.end(), tail.begin(), tail.end());
        return head;
    };
    f.state("ready");
    EXPECT_EQ(more(), with({"End and Count the Minutes (off)", "Discard (off)"}));
    f.state("ready", {{"ringing", true}, {"canMore", true}});
    EXPECT_EQ(more(), with({"Five More Minutes", "---", "End and Count the Minutes (off)", "Discard (off)"}));
    f.state("running", {{"ringing", true}});
    EXPECT_EQ(more(), with({"End and Count the Minutes", "Discard"}));
    f.state("paused", {{"canMore", true}});
    EXPECT_EQ(more(), with({"End and Count the Minutes", "Discard"}));
    f.take();

    f.card().main.action();
    f.card().moreMenu[0].action();
    f.card().moreMenu[1].action();
    f.card().classMenu[0].action();
    Lines sent = f.take();
    f.state("ringing", {{"ringing", true}, {"canMore", true}});
    f.take();
    f.card().main.action();
    f.card().moreMenu[0].action();
    for (const std::string& line : f.take()) sent.push_back(line);
    EXPECT_EQ(sent, (Lines{"web.evaluate timerToggle()", "web.evaluate timerEnd()", "web.evaluate timerDiscard()",
                           "web.evaluate " + TimerPickers::classScript(""), "web.evaluate timerStopAlarm()",
                           "web.evaluate typeof timerAddAfterEnd === 'function' && typeof _timerMore !== "
                           "'undefined' && _timerMore && timerAddAfterEnd()"}));

    // Opening the timer: the main window at once, the page's tools once it is ready.
    f.card().open.action();
    f.loop.runUntilIdle();
    EXPECT_EQ(f.take(), (Lines{"showMainWindow", "web.evaluate openToolsModal()"}));
    // A page that is not ready drops every call.
    f.page.web.state.set(LoadState{LoadState::Kind::loading, ""});
    f.take();
    f.card().main.action();
    for (const auto& item : f.card().moreMenu)
        if (item.title == "Open Timer in Planner") item.action();
    f.loop.advance(MainLoop::Duration(21'000));
    EXPECT_EQ(f.take(), Lines{"showMainWindow"});
}

// The song strip, on the virtual clock.
struct StripFixture : FloatingFixture {
    StripFixture() {
        players.runningApps = {"spotify", "music"};
        players.report = [this](const std::string&) { return answer; };
    }
    void music(const char* app) { post(plannerSnapshot({{"music", app}})); }
    std::size_t queries() { return players.calls().size(); }
    Status answer{true, false, "Song", "Artist", ""};
};

TEST(FloatingTimerStrip, AsksThePlayerOnlyWhileTheCardShows) {
    StripFixture f;
    f.music("spotify");
    f.floating->show();
    f.loop.runUntilIdle();
    EXPECT_EQ(f.queries(), 1u);
    ASSERT_TRUE(f.card().headerSong);
    EXPECT_EQ(f.card().headerSong->text, "Song \u00B7 Artist");
    EXPECT_EQ(f.card().headerSong->symbol, "waveform");
    EXPECT_FALSE(f.card().musicRow);
    f.loop.advance(MainLoop::Duration(6'000));
    EXPECT_EQ(f.queries(), 3u);
    // The same answer leaves the card alone.
    const int draws = f.panel->draws;
    f.loop.advance(MainLoop::Duration(2'000));
    EXPECT_EQ(f.panel->draws, draws);
    f.queries();

    f.floating->toggle();
    f.loop.advance(MainLoop::Duration(60'000));
    EXPECT_EQ(f.queries(), 0u);
    f.answer = {false, false, "Other", "", ""};
    f.floating->toggle();
    f.loop.advance(MainLoop::Duration(2'000));
    EXPECT_EQ(f.queries(), 1u);
    ASSERT_TRUE(f.card().headerSong);
    EXPECT_EQ(f.card().headerSong->text, "Other");
    EXPECT_EQ(f.card().headerSong->help, "Other \u00B7 ");
    EXPECT_EQ(f.card().headerSong->symbol, "pause.fill");
    EXPECT_EQ(f.card().headerSong->menu[0].title, "Play Music");

    // As a row: the card grows, and its middle button plays.
    f.page.defaults.values["floatingMusic"] = std::string("row");
    f.music("spotify");
    EXPECT_FALSE(f.card().headerSong);
    ASSERT_TRUE(f.card().musicRow);
    EXPECT_EQ(f.card().height, 160);
    EXPECT_EQ(f.card().musicRow->buttons[1].symbol, "play.fill");
    EXPECT_EQ(f.card().musicRow->buttons[1].help, "Play music");

    // Off: the song goes and nothing more is asked.
    f.page.defaults.values["floatingMusic"] = std::string("off");
    f.music("spotify");
    f.loop.advance(MainLoop::Duration(10'000));
    EXPECT_EQ(f.queries(), 0u);
    EXPECT_FALSE(f.floating->view().track());
    EXPECT_EQ(f.card().height, 112);
}

// The row's square: the picture of the song's artwork once it has loaded, the faint square
// meanwhile; the header song loads none, and a song without an address keeps the note symbol.
TEST(FloatingTimerStrip, TheRowShowsTheSongsArtworkOnceLoaded) {
    StripFixture f;
    testsupport::FakeImageDecoder decoder;
    f.pictures = &decoder;
    f.launch();
    testsupport::TemporaryFolder folder;
    std::ofstream(folder.path() / "cover.jpg") << "IMG1234";
    const std::string address = "file://" + (folder.path() / "cover.jpg").string();
    f.answer.artURL = address;
    f.floating->show();
    f.music("spotify");
    f.loop.runUntilIdle();
    ASSERT_TRUE(f.card().headerSong);
    EXPECT_EQ(decoder.calls, 0);

    f.page.defaults.values["floatingMusic"] = std::string("row");
    f.music("spotify");
    ASSERT_TRUE(f.card().musicRow);
    EXPECT_EQ(f.card().musicRow->art, address);
    EXPECT_EQ(f.card().musicRow->artwork, nullptr);
    f.loop.runUntilIdle();
    ASSERT_TRUE(f.card().musicRow);
    ASSERT_NE(f.card().musicRow->artwork, nullptr);
    EXPECT_EQ(f.card().musicRow->artwork->pixels.front(), 4u);
    f.loop.advance(MainLoop::Duration(10'000));
    EXPECT_EQ(decoder.calls, 1);

    // Another player's song carries no artwork address.
    f.music("music");
    f.loop.advance(MainLoop::Duration(2'000));
    ASSERT_TRUE(f.card().musicRow);
    EXPECT_EQ(f.card().musicRow->art, std::nullopt);
    EXPECT_EQ(f.card().musicRow->artwork, nullptr);
}

TEST(FloatingTimerStrip, AnotherPlayerDropsTheAnswerOnItsWay) {
    StripFixture f;
    f.floating->show();
    f.music("spotify");
    f.loop.runUntilIdle();
    ASSERT_TRUE(f.floating->view().track());
    f.queries();
    // The page picks another player while the next query is out: its answer is dropped, and
    // the old song stays until the new player answers.
    bool switched = false;
    f.players.report = [&](const std::string& app) {
        if (!switched && app == "spotify") {
            switched = true;
            f.loop.postFromAnyThread([&f] {
                f.page.web.snapshot.set(
                    PlannerSnapshot::decode(JSONValue(plannerSnapshot({{"music", "music"}})).description()));
                testsupport::tell(*f.floating, f.page.web.snapshot.get());
            });
            return Status{true, false, "Late", "X", ""};
        }
        return Status{true, false, "New", "Y", ""};
    };
    f.loop.advance(MainLoop::Duration(2'000));
    EXPECT_EQ(f.players.calls(), (Lines{"status spotify", "status music"}));
    EXPECT_EQ(f.floating->view().track()->name, "New");

    // Signed out: no player, the song goes at once.
    f.post(plannerSnapshot({{"music", "music"}}, {{"signedIn", false}}));
    f.loop.advance(MainLoop::Duration(4'000));
    EXPECT_EQ(f.queries(), 0u);
    EXPECT_FALSE(f.floating->view().track());
}

TEST(FloatingTimerStrip, ACommandAsksAgainAfterAThirdOfASecond) {
    StripFixture f;
    f.floating->show();
    f.music("spotify");
    f.loop.runUntilIdle();
    f.queries();
    f.panel->visible = false;  // the poll stands still
    f.answer = {true, false, "Next", "Artist", ""};
    const auto next = f.card().headerSong->menu[1];
    EXPECT_EQ(next.title, "Next Song");
    next.action();
    f.loop.advance(MainLoop::Duration(299));
    EXPECT_EQ(f.players.calls(), Lines{"next spotify"});
    EXPECT_EQ(f.floating->view().track()->name, "Song");
    f.loop.advance(MainLoop::Duration(1));
    EXPECT_EQ(f.players.calls(), Lines{"status spotify"});
    EXPECT_EQ(f.floating->view().track()->name, "Next");
}

}  // namespace
}  // namespace talvor
