/*
 * Checks when a Focus filter opens and closes the page's Focus Mode and starts a session, with the
 * page and the timer replaced by lambdas that log each call. Performing a filter waits for the
 * page, asks whether Focus Mode is shown, and only then acts; if the page is not ready, the work
 * is kept until a usable snapshot arrives. Each helper empties the log as it returns, so an
 * expectation covers one step alone.
 */
#include "App/Features/Focus/StudyFocus.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "Morvane/Runtime/MainLoop.h"
#include "tests/support/fixtures/RunTask.h"
#include "tests/support/program/Telling.h"
#include "tests/support/services/CallLog.h"

namespace talvor {
namespace {

// The lambdas given to focus capture this, so a fixture must stay where it was built. The members
// they use are declared before focus.
struct Fixture {
    morvane::MainLoop loop{morvane::MainLoop::Clock::virtualTime};
    testsupport::CallLog log{loop};
    bool ready = true;
    // The page's answers to "is the Focus Mode shown?", in order; then false.
    std::deque<WebView::Result> shown;
    StudyFocus focus{{
        .waitUntilReady = [this](double seconds) -> morvane::Task<bool> {
            // The cast keeps the logged line at "20"; std::to_string on the double would give
            // "20.000000".
            log.add("page.waitUntilReady " + std::to_string(static_cast<int>(seconds)));
            co_return ready;
        },
        .call = [this](std::string) -> morvane::Task<std::optional<WebView::Result>> {
            log.add("page.call focus-mode?");
            WebView::Result answer{morvane::JSONValue(false), std::nullopt};
            if (!shown.empty()) {
                answer = shown.front();
                shown.pop_front();
            }
            co_return answer;
        },
        .evaluate = [this](const std::string& script) { log.add("page.evaluate " + script); },
        .startNextSession = [this]() -> morvane::Task<void> {
            log.add("StudyTimer.startNextSession");
            co_return;
        },
    }};

    // Returns what this one step logged, after the filter's task has ended.
    std::vector<std::string> perform(bool showToday, bool startSession) {
        testsupport::runTask(loop, StudyFocusFilter{showToday, startSession}.perform(focus));
        return log.take();
    }
    // Usable here means signed in; that is the only field the helper sets.
    std::vector<std::string> snapshot(bool usable) {
        PlannerSnapshot snapshot;
        snapshot.signedIn = usable;
        testsupport::tell(focus, snapshot);
        loop.runUntilIdle();
        return log.take();
    }
};

TEST(StudyFocus, PerformedWhileLoadingItActsOnceThePageIsUsable) {
    Fixture f;
    f.ready = false;
    // Only the wait is logged: the question, the opening and the session are all held back, though
    // the Focus already counts as active.
    EXPECT_EQ(f.perform(true, true), std::vector<std::string>{"@0 page.waitUntilReady 20"});
    EXPECT_TRUE(f.focus.active());
    EXPECT_TRUE(f.snapshot(false).empty());
    EXPECT_EQ(f.snapshot(true),
              (std::vector<std::string>{"@0 page.call focus-mode?", "@0 page.evaluate openFocusMode()",
                                        "@0 StudyTimer.startNextSession"}));
    // The held work was done by the snapshot before, so another usable one must not repeat it.
    EXPECT_TRUE(f.snapshot(true).empty());
    // Performed again while on: no second session.
    f.ready = true;
    // The queue of answers is empty, so the page says "not shown", and still nothing is opened a
    // second time.
    EXPECT_EQ(f.perform(true, true),
              (std::vector<std::string>{"@0 page.waitUntilReady 20", "@0 page.call focus-mode?"}));
}

TEST(StudyFocus, ItClosesOnlyTheFocusModeItOpened) {
    Fixture f;
    // The page is made usable first, so the steps below act at once instead of being held.
    f.snapshot(true);
    // Not a Boolean: not shown, so it opens.
    f.shown.push_back({morvane::JSONValue("yes"), std::nullopt});
    EXPECT_EQ(f.perform(true, false), (std::vector<std::string>{"@0 page.waitUntilReady 20", "@0 page.call focus-mode?",
                                                                "@0 page.evaluate openFocusMode()"}));
    f.shown.push_back({morvane::JSONValue(true), std::nullopt});
    // A filter with both switches off ends the Focus, and closes the mode because this Focus
    // opened it.
    EXPECT_EQ(f.perform(false, false),
              (std::vector<std::string>{"@0 page.waitUntilReady 20", "@0 page.call focus-mode?",
                                        "@0 page.evaluate closeFocusMode()"}));
    EXPECT_FALSE(f.focus.active());

    // The student opened it first: neither counted nor closed.
    f.shown.push_back({morvane::JSONValue(true), std::nullopt});
    // The page already shows the mode, so nothing is opened, and the ending below leaves it alone
    // although it is still shown.
    EXPECT_EQ(f.perform(true, false),
              (std::vector<std::string>{"@0 page.waitUntilReady 20", "@0 page.call focus-mode?"}));
    f.shown.push_back({morvane::JSONValue(true), std::nullopt});
    EXPECT_EQ(f.perform(false, false),
              (std::vector<std::string>{"@0 page.waitUntilReady 20", "@0 page.call focus-mode?"}));
}

// The names of the switches that are on are joined with a comma, today's first.
TEST(StudyFocus, TheFiltersSubtitleNamesItsSwitches) {
    EXPECT_EQ((StudyFocusFilter{false, false}.subtitle()), "Nothing set");
    EXPECT_EQ((StudyFocusFilter{true, false}.subtitle()), "Only today");
    EXPECT_EQ((StudyFocusFilter{false, true}.subtitle()), "Starts next session");
    EXPECT_EQ((StudyFocusFilter{true, true}.subtitle()), "Only today, Starts next session");
}

}  // namespace
}  // namespace talvor
