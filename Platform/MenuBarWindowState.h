#pragma once

#include <cstddef>
#include <optional>

#include "Platform/MenuBarWindow.h"

namespace talvor {

// What the panel's window decides without a toolkit: which timer button a key presses, and when
// a new view is drawn. A drawing replaces every widget, so it never happens under one of the
// panel's pop-up menus: it waits until the last one closes, and is drawn on the next turn.
class MenuBarWindowState {
public:
    enum class Key { enter, escape, other };

    // The timer button that `key` presses, if any. Enter in the custom minutes field is the
    // field's own.
    [[nodiscard]] static std::optional<std::size_t> buttonFor(Key key, const MenuBarPanelView& view,
                                                              bool minutesFocused);

    // A new view came: whether to draw it now; otherwise it waits for the menus.
    [[nodiscard]] bool drawsNow();
    void menuShown() { ++menusOpen_; }
    // Whether a drawing waited for this menu, the last one open: due on the next turn.
    [[nodiscard]] bool menuHidden();
    // On that turn: whether the drawing is still due (no menu opened since); the caller draws.
    [[nodiscard]] bool takeWaitingDrawing();
    // A menu of the panel has the keyboard: losing it to the menu does not close the panel.
    [[nodiscard]] bool menuOpen() const { return menusOpen_ > 0; }

private:
    int menusOpen_ = 0;
    bool waiting_ = false;
};

}  // namespace talvor
