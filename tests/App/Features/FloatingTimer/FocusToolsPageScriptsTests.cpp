/*
 * Presses the buttons and menu items of a floating timer card and a Dock menu, picks the scripts
 * they send out of the call log, and has node run them against a stub page. A posted snapshot
 * decides what the card and the menu offer, so each group of actions follows the post it depends
 * on. Scripts collect as cases, each with the page calls it should make, and one run at the end
 * checks them together.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "App/Features/Dock/DockFeatures.h"
#include "App/Features/FloatingTimer/FloatingTimer.h"
#include "tests/support/fixtures/SteppedClock.h"
#include "tests/support/fixtures/TemporaryFolder.h"
#include "tests/support/fixtures/TestData.h"
#include "tests/support/program/FakePlannerPage.h"
#include "tests/support/program/StubPageScripts.h"
#include "tests/support/program/Telling.h"
#include "tests/support/services/CallLog.h"
#include "tests/support/services/FakeFloating.h"

// The scripts the floating timer and the Dock menu send, run by node on the stub planner page.
namespace talvor {
namespace {

using morvane::JSONObject;
using morvane::JSONValue;
using morvane::MainLoop;
using testsupport::plannerSnapshot;
using Instant = PlannerSnapshot::Instant;
using A = JSONValue::Array;

TEST(FocusToolsPageScripts, RunOnTheStubPageInNode) {
    if (!testsupport::haveNode()) GTEST_SKIP() << "node is not installed";
    MainLoop loop(MainLoop::Clock::virtualTime);
    testsupport::CallLog log(loop);
    testsupport::FakePlannerPage page(loop, log);
    testsupport::FakeFloatingPanel panel(log);
    testsupport::FakeMusicPlayers players;
    StudyMusic music(players);
    Observed<Instant> clock{Instant(std::chrono::seconds(1'700'000'000))};
    const testsupport::SteppedClock wallClock(clock.get());
    FloatingTimer floating({panel, page.defaults, page.web, music, clock, [] {}, wallClock});
    HeadlessDockTile tile;
    DockFeatures dock(
        {tile, page.defaults, page.web, wallClock, [] {}, [] {}, [] { return false; }, [] {}, [] {}, nullptr});
    // A page that is not ready drops calls, so this comes before the first action.
    page.ready();
    floating.show();
    // The last script the page was sent.
    auto sent = [&] {
        // Work the action queued must run first, or its script would not be in the log yet.
        loop.runUntilIdle();
        const std::vector<std::string> lines = log.take();
        for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
            // A log line starts with its time, so the marker is looked for inside the line; all
            // that follows it is the script, spaces included.
            const std::size_t at = line->find(" web.evaluate ");
            if (at != std::string::npos) return line->substr(at + std::string(" web.evaluate ").size());
        }
        return std::string("none");
    };
    // Both features are told of the same snapshot, then the log is emptied so that the next script
    // read comes from an action and not from the post.
    auto post = [&](const JSONObject& snapshot) {
        page.post(snapshot);
        testsupport::tell(floating, page.web.snapshot.get());
        testsupport::tell(dock, page.web.snapshot.get());
        log.take();
    };
    auto more = [&](const std::string& title) {
        for (const auto& item : panel.card.moreMenu)
            if (item.title == title) item.action();
        return sent();
    };

    JSONValue::Array cases;
    // Each entry of calls is a function name followed by its arguments. The extra keys can prepare
    // the page (setup) or compare an expression afterwards (check, checkValue).
    auto add = [&](const std::string& script, JSONValue::Array calls, JSONObject extra = {}) {
        extra.set("kind", "evaluate");
        extra.set("script", JSONValue(script));
        extra.set("calls", JSONValue(std::move(calls)));
        cases.emplace_back(std::move(extra));
    };

    post(plannerSnapshot({}, {{"classes", A{JSONObject{{"id", "c1"}, {"name", "Maths"}, {"color", "#4f46e5"}}}},
                              {"presets", A{JSONObject{{"mins", 25}, {"label", "Focus"}},
                                            JSONObject{{"mins", 5}, {"label", "Short Break"}}}}}));
    panel.card.main.action();
    add(sent(), {A{"timerToggle"}}, JSONObject{{"check", "timerUIState()"}, {"checkValue", "running"}});
    panel.card.classMenu[0].action();
    const std::string noClass = sent();
    std::size_t empties = 0;
    // The search resumes two characters on, past both quotes, so no quote counts in two pairs.
    for (std::size_t at = noClass.find("\"\""); at != std::string::npos; at = noClass.find("\"\"", at + 2)) ++empties;
    EXPECT_EQ(empties, 3u) << noClass;
    add(noClass, {A{"timerPickClass", ""}, A{"timerRenderUI"}});
    // With timerPickClass deleted, the same script must take its other path: clear _timerClassId
    // itself, then save and redraw.
    add(noClass, {A{"timerSaveState"}, A{"timerRenderUI"}},
        JSONObject{{"setup", "delete window.timerPickClass;"}, {"check", "_timerClassId"}, {"checkValue", nullptr}});
    // Index 1 is the separator, so the first class sits at 2.
    panel.card.classMenu[2].action();
    add(sent(), {A{"timerPickClass", "c1"}, A{"timerRenderUI"}});
    for (const auto& item : dock.menu())
        if (item.title.starts_with("Start ")) {
            item.action();
            const std::string script = sent();
            const bool focus = item.title == "Start 25-Minute Timer";
            EXPECT_EQ(script, focus ? "timerSet(25, 'focus'); timerToggle()" : "timerSet(5, 'break'); timerToggle()");
            add(script, {A{"timerSet", focus ? 25 : 5, focus ? "focus" : "break"}, A{"timerToggle"}});
        }

    // Ringing turns the main button into the alarm's stop, and together with canMore it adds Five
    // More Minutes.
    post(plannerSnapshot({{"state", "running"},
                          {"ringing", true},
                          {"canMore", true},
                          {"asgnChoices", A{JSONObject{{"id", "a1"}, {"title", "Essay"}}}}}));
    panel.card.main.action();
    add(sent(), {A{"timerStopAlarm"}});
    const std::string fiveMore = more("Five More Minutes");
    add(fiveMore, {A{"timerAddAfterEnd"}});
    // Either guard failing must end the script with no call made.
    add(fiveMore, {}, JSONObject{{"setup", "window._timerMore = false;"}});
    add(fiveMore, {}, JSONObject{{"setup", "delete window.timerAddAfterEnd;"}});
    add(more("End and Count the Minutes"), {A{"timerEnd"}});
    add(more("Discard"), {A{"timerDiscard"}});
    add(more("Open Timer in Planner"), {A{"openToolsModal"}});
    panel.card.assignmentMenu[0].action();
    add(sent(), {A{"timerPickAsgn", ""}, A{"timerAsgnPickRefresh"}});
    panel.card.assignmentMenu[2].action();
    add(sent(), {A{"timerPickAsgn", "a1"}, A{"timerAsgnPickRefresh"}});
    // The Dock's item must send exactly the card's script.
    for (const auto& item : dock.menu())
        if (item.title == "Five More Minutes") item.action();
    EXPECT_EQ(sent(), fiveMore);

    // Counted before the move below, which gives the list away.
    const std::size_t count = cases.size();
    EXPECT_EQ(testsupport::checkOnStubPage(JSONValue(std::move(cases))), testsupport::stubPagePassed(count));
}

}  // namespace
}  // namespace talvor
