/*
 * Matches keys to timer buttons, and holds drawings back with a menu count and one flag, so
 * several views arriving under a menu leave one drawing due.
 */
#include "Platform/MenuBarWindowState.h"

namespace talvor {

std::optional<std::size_t> MenuBarWindowState::buttonFor(Key key, const MenuBarPanelView& view, bool minutesFocused) {
    if (key == Key::other || !view.timer) return std::nullopt;
    if (key == Key::enter && minutesFocused) return std::nullopt;
    const std::vector<MenuBarPanelView::Button>& buttons = view.timer->buttons;
    for (std::size_t i = 0; i < buttons.size(); ++i)
        if (key == Key::enter ? buttons[i].returnKey : buttons[i].escapeKey) return i;
    return std::nullopt;
}

bool MenuBarWindowState::drawsNow() {
    // With no menu open this also clears the flag, so a drawing still due is not repeated.
    waiting_ = menuOpen();
    return !waiting_;
}

bool MenuBarWindowState::menuHidden() {
    // Stops at 0: from -1, the next menu shown would count as closed.
    if (menusOpen_ > 0) --menusOpen_;
    return !menuOpen() && waiting_;
}

bool MenuBarWindowState::takeWaitingDrawing() {
    if (menuOpen() || !waiting_) return false;
    waiting_ = false;
    return true;
}

}  // namespace talvor
