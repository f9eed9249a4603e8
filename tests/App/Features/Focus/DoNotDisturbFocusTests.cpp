#include "App/Features/Focus/DoNotDisturbFocus.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Morvane/Runtime/MainLoop.h"
#include "tests/support/services/CallLog.h"
#include "tests/support/services/FakeShell.h"

namespace talvor {
namespace {

using Lines = std::vector<std::string>;

// The program's actions as the desktop starts them.
struct RecordingActions final : AppActions {
    void add(const std::string& name, Parameter parameter, std::function<void(Value value)> handler) override {
        kinds[name] = parameter;
        handlers[name] = std::move(handler);
    }
    std::map<std::string, Parameter> kinds;
    std::map<std::string, std::function<void(Value value)>> handlers;
};

// Do Not Disturb as the test turns it.
struct SwitchedDoNotDisturb final : DoNotDisturb {
    std::vector<std::function<void(bool)>> observers;
    bool onAlready = false;
    void observe(std::function<void(bool)> observer) override {
        if (onAlready) observer(true);
        observers.push_back(std::move(observer));
    }
    void turn(bool on) {
        for (const auto& observer : observers) observer(on);
    }
};

struct Fixture {
    morvane::MainLoop loop{morvane::MainLoop::Clock::virtualTime};
    testsupport::CallLog log{loop};
    testsupport::FakeDefaults defaults{log};
    SwitchedDoNotDisturb doNotDisturb;
    bool focusModeShown = false;
    StudyFocus focus{{
        .waitUntilReady = [](double) -> morvane::Task<bool> { co_return true; },
        .call = [this](std::string) -> morvane::Task<std::optional<WebView::Result>> {
            co_return WebView::Result{morvane::JSONValue(focusModeShown), std::nullopt};
        },
        .evaluate =
            [this](const std::string& script) {
                log.add("page.evaluate " + script);
                focusModeShown = script == StudyFocus::kOpenFocusMode;
            },
        .startNextSession = [this]() -> morvane::Task<void> {
            log.add("StudyTimer.startNextSession");
            co_return;
        },
    }};
    DoNotDisturbFocus doNotDisturbFocus{doNotDisturb, defaults, focus};
    RecordingActions actions;

    Fixture() { doNotDisturbFocus.offer(actions); }
    Lines turn(bool on) {
        doNotDisturb.turn(on);
        loop.runUntilIdle();
        return log.take();
    }
};

TEST(DoNotDisturbFocus, TurningOnPerformsTheFilterWithThePreferencesAndOffEndsIt) {
    Fixture f;
    // The filter's defaults: both switches off, so nothing to do.
    EXPECT_EQ(f.turn(true), Lines{});
    EXPECT_FALSE(f.focus.active());
    EXPECT_EQ(f.turn(false), Lines{});

    f.defaults.values["focusFilterShowToday"] = true;
    f.defaults.values["focusFilterStartSession"] = true;
    EXPECT_EQ(f.turn(true), (Lines{"@0 page.evaluate openFocusMode()", "@0 StudyTimer.startNextSession"}));
    EXPECT_TRUE(f.focus.active());
    EXPECT_EQ(f.turn(false), (Lines{"@0 page.evaluate closeFocusMode()"}));
    EXPECT_FALSE(f.focus.active());
}

TEST(DoNotDisturbFocus, AHundredTogglesInOneTurnPerformOnceAtMost) {
    Fixture f;
    f.defaults.values["focusFilterShowToday"] = true;
    for (int toggle = 0; toggle < 100; ++toggle) f.doNotDisturb.turn(toggle % 2 == 0);
    f.loop.runUntilIdle();
    EXPECT_EQ(f.log.take(), Lines{});  // ended off, as it was: nothing performed
    for (int toggle = 0; toggle < 101; ++toggle) f.doNotDisturb.turn(toggle % 2 == 0);
    f.loop.runUntilIdle();
    EXPECT_EQ(f.log.take(), (Lines{"@0 page.evaluate openFocusMode()"}));
}

// A quiet kept from yesterday: the program launched into it performs the filter once, and Do
// Not Disturb told on again changes nothing.
TEST(DoNotDisturbFocus, AFocusOnAtLaunchIsPerformedOnce) {
    Fixture f;
    f.defaults.values["focusFilterShowToday"] = true;
    SwitchedDoNotDisturb kept;
    kept.onAlready = true;
    DoNotDisturbFocus launched(kept, f.defaults, f.focus);
    f.loop.runUntilIdle();
    EXPECT_EQ(f.log.take(), (Lines{"@0 page.evaluate openFocusMode()"}));
    kept.turn(true);
    f.loop.runUntilIdle();
    EXPECT_EQ(f.log.take(), Lines{});
    EXPECT_TRUE(f.focus.active());
}

// The switches come from the program's actions; a Focus that is on takes them at once, and a
// session is started only by a Focus turning on.
TEST(DoNotDisturbFocus, TheActionsSetTheSwitchesAndAFocusThatIsOnTakesThem) {
    Fixture f;
    EXPECT_EQ(f.actions.kinds[DoNotDisturbFocus::kShowTodayAction], AppActions::Parameter::boolean);
    EXPECT_EQ(f.actions.kinds[DoNotDisturbFocus::kStartSessionAction], AppActions::Parameter::boolean);
    const auto act = [&](const char* action, AppActions::Value value) {
        f.actions.handlers[action](std::move(value));
        f.loop.runUntilIdle();
        return f.log.take();
    };

    // Off: only kept.
    EXPECT_EQ(act(DoNotDisturbFocus::kStartSessionAction, true), Lines{"@0 defaults.set focusFilterStartSession"});
    EXPECT_EQ(f.turn(true), Lines{"@0 StudyTimer.startNextSession"});
    EXPECT_EQ(act(DoNotDisturbFocus::kShowTodayAction, true),
              (Lines{"@0 defaults.set focusFilterShowToday", "@0 page.evaluate openFocusMode()"}));
    EXPECT_EQ(act(DoNotDisturbFocus::kShowTodayAction, false),
              (Lines{"@0 defaults.set focusFilterShowToday", "@0 page.evaluate closeFocusMode()"}));
    // A value of another kind never reaches the switches.
    EXPECT_EQ(act(DoNotDisturbFocus::kShowTodayAction, std::string("true")), Lines{});
    EXPECT_EQ(f.turn(false), Lines{});
    EXPECT_FALSE(f.focus.active());
}

}  // namespace
}  // namespace talvor
