#pragma once

#include <functional>
#include <string>
#include <vector>

#include "Platform/MenuItem.h"

namespace talvor {

// The program's item in the desktop's top bar: a symbol with a text beside it, and a menu whose
// last item (or a middle click on the item) opens the menu-bar panel. Main loop only.
class StatusItem {
public:
    virtual ~StatusItem() = default;

    // The label's symbol, a symbol name ("alarm.fill", "graduationcap.fill") or empty beside a
    // countdown, and its text, which may be empty: each stays until it is set again, so that a
    // countdown's tick sends its text alone.
    virtual void setSymbol(const std::string& symbol) = 0;
    virtual void setText(const std::string& text) = 0;
    virtual void setOpenPanel(std::function<void()> open) = 0;
    // The entries above the one that opens the panel, in place of those given before.
    virtual void setMenuItems(std::vector<MenuItem> items) = 0;
    // Runs each time the item comes on screen: the desktop's top bar took it.
    virtual void setAppeared(std::function<void()> appeared) = 0;
};

}  // namespace talvor
