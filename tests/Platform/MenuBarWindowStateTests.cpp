#include "Platform/MenuBarWindowState.h"

#include <gtest/gtest.h>

namespace talvor {
namespace {

using Key = MenuBarWindowState::Key;

// Stop (Escape), Pause (Enter) and a discard button that neither key presses.
MenuBarPanelView runningTimer() {
    MenuBarPanelView view;
    view.timer.emplace();
    MenuBarPanelView::Button stop, pause, discard;
    stop.title = "Stop";
    stop.escapeKey = true;
    pause.title = "Pause";
    pause.filled = pause.returnKey = true;
    discard.symbol = "trash";
    view.timer->buttons = {stop, pause, discard};
    return view;
}

TEST(MenuBarWindowState, EnterAndEscapePressTheButtonsMarkedForThem) {
    const MenuBarPanelView timer = runningTimer();
    MenuBarPanelView message;
    message.message = "Sign in to see your planner.";
    struct Case {
        const char* what;
        Key key;
        const MenuBarPanelView& view;
        bool minutesFocused;
        std::optional<std::size_t> pressed;
    };
    const Case cases[] = {
        {"Enter", Key::enter, timer, false, 1},
        {"Escape", Key::escape, timer, false, 0},
        {"another key", Key::other, timer, false, std::nullopt},
        {"Enter in the minutes field", Key::enter, timer, true, std::nullopt},
        {"Escape in the minutes field", Key::escape, timer, true, 0},
        {"Enter with no timer showing", Key::enter, message, false, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MenuBarWindowState::buttonFor(c.key, c.view, c.minutesFocused), c.pressed) << c.what;

    MenuBarPanelView unmarked = runningTimer();
    for (MenuBarPanelView::Button& button : unmarked.timer->buttons) button.returnKey = button.escapeKey = false;
    EXPECT_EQ(MenuBarWindowState::buttonFor(Key::enter, unmarked, false), std::nullopt);
    EXPECT_EQ(MenuBarWindowState::buttonFor(Key::escape, unmarked, false), std::nullopt);
}

TEST(MenuBarWindowState, ADrawingWaitsUntilTheLastMenuClosesThenRunsOnce) {
    MenuBarWindowState state;
    EXPECT_TRUE(state.drawsNow());
    EXPECT_FALSE(state.menuOpen());

    state.menuShown();
    state.menuShown();  // a second menu opened from the first
    EXPECT_TRUE(state.menuOpen());
    EXPECT_FALSE(state.drawsNow());
    EXPECT_FALSE(state.drawsNow());  // views that come meanwhile make one drawing
    EXPECT_FALSE(state.menuHidden()) << "one menu still shows";
    EXPECT_TRUE(state.menuHidden());
    EXPECT_FALSE(state.menuOpen());
    EXPECT_TRUE(state.takeWaitingDrawing());
    EXPECT_FALSE(state.takeWaitingDrawing()) << "drawn once";

    // A menu that opens again before the turn comes keeps the drawing waiting for it.
    state.menuShown();
    EXPECT_FALSE(state.drawsNow());
    EXPECT_TRUE(state.menuHidden());
    state.menuShown();
    EXPECT_FALSE(state.takeWaitingDrawing());
    EXPECT_TRUE(state.menuHidden());
    EXPECT_TRUE(state.takeWaitingDrawing());

    // A menu closing with nothing waiting draws nothing; an extra close counts nothing.
    state.menuShown();
    EXPECT_FALSE(state.menuHidden());
    EXPECT_FALSE(state.menuHidden());
    EXPECT_FALSE(state.menuOpen());
    EXPECT_TRUE(state.drawsNow());
    EXPECT_FALSE(state.takeWaitingDrawing());
}

}  // namespace
}  // namespace talvor
