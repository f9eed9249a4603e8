#pragma once

#include <functional>
#include <string>

namespace talvor {

// One entry of a menu the desktop shows for the program (the dock's, the status item's):
// separators and headers have no action.
struct MenuItem {
    std::string title;
    bool enabled = true;
    bool separator = false;
    std::function<void()> action;
};

}  // namespace talvor
