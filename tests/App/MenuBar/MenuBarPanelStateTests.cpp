/*
 * Checks the two things the panel's state decides: which message replaces the sections, and
 * whether the panel counts as shown. The message is computed from the page's snapshot and load
 * state on each call. The shown flag is driven by window notifications and a delayed visibility
 * check on the virtual loop.
 */
#include "App/MenuBar/MenuBarPanelState.h"

#include <gtest/gtest.h>

#include <set>

#include "tests/support/program/FakePlannerPage.h"
#include "tests/support/services/CallLog.h"

namespace talvor {
namespace {

using morvane::MainLoop;
using testsupport::plannerSnapshot;

TEST(MenuBarPanelState, TheMessageFollowsTheSnapshotThenTheLoadState) {
    MainLoop loop(MainLoop::Clock::virtualTime);
    testsupport::CallLog log(loop);
    testsupport::FakePlannerPage page(loop, log);
    const std::string loading = "Talvor Planner is loading\u2026";
    const std::string signIn = "Sign in to Talvor Planner to use the study timer here.";
    page.start();
    EXPECT_EQ(MenuBarPanelState::message(page.web), loading);
    page.finishLoad();
    EXPECT_EQ(MenuBarPanelState::message(page.web), signIn);
    page.post(plannerSnapshot({}, {{"signedIn", false}}));
    EXPECT_EQ(MenuBarPanelState::message(page.web), signIn);
    // A locked planner gets the sign-in text too, so being signed in is not enough for the
    // sections.
    page.post(plannerSnapshot({}, {{"locked", true}}));
    EXPECT_EQ(MenuBarPanelState::message(page.web), signIn);
    page.post(plannerSnapshot({}, {{"booting", true}}));  // booting is not consulted
    EXPECT_EQ(MenuBarPanelState::message(page.web), std::nullopt);
    // Offline with a usable snapshot still shows the sections; without one, "loading".
    page.view->loadEvent(WebView::LoadEvent::failed, {WebView::LoadFailure::Domain::other, false, "gone"});
    EXPECT_EQ(MenuBarPanelState::message(page.web), std::nullopt);
    // The same signed-out snapshot gave the sign-in text above; after the failed load it gives
    // "loading" instead.
    page.post(plannerSnapshot({}, {{"signedIn", false}}));
    EXPECT_EQ(MenuBarPanelState::message(page.web), loading);
}

TEST(MenuBarPanelState, ShownReplaysOnlyWhenThePanelReallyClosed) {
    MainLoop loop(MainLoop::Clock::virtualTime);
    std::set<MenuBarPanelState::WindowId> visible{1, 2};
    // Captures the set by reference, so erasing an id later acts like that window leaving the
    // screen.
    MenuBarPanelState state([&](MenuBarPanelState::WindowId window) { return visible.contains(window); });
    state.setPanelWindow(1);
    state.appeared();
    EXPECT_TRUE(state.shown());

    // Resigning key but still on screen: unchanged.
    state.resignedKey(1);
    loop.advance(MainLoop::Duration(300));
    EXPECT_TRUE(state.shown());
    // Another window's notifications are ignored.
    visible.erase(2);
    state.resignedKey(2);
    loop.advance(MainLoop::Duration(300));
    EXPECT_TRUE(state.shown());

    // Closed: false at 0.3 s, not before; becoming key again shows it.
    state.resignedKey(1);
    // Erased after the notification and still noticed: visibility is read when the 0.3 s are over,
    // not when the key is lost.
    visible.erase(1);
    loop.advance(MainLoop::Duration(299));
    EXPECT_TRUE(state.shown());
    loop.advance(MainLoop::Duration(1));
    EXPECT_FALSE(state.shown());
    state.becameKey(2);
    EXPECT_FALSE(state.shown());
    state.becameKey(1);
    EXPECT_TRUE(state.shown());
}

}  // namespace
}  // namespace talvor
