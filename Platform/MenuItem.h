#pragma once

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace talvor {

// One entry of a menu the desktop shows for the program (the dock's, the status item's):
// separators, headers and the entries that open a submenu have no action. The dock's menu has
// no submenus.
struct MenuItem {
    std::string title;
    bool enabled = true;
    bool separator = false;
    std::function<void()> action;
    std::vector<MenuItem> submenu{};
};

// Whether two menus show the same entries (their actions aside): a menu that reads as before
// need not be rebuilt where the desktop would see it.
[[nodiscard]] inline bool readAlike(const std::vector<MenuItem>& a, const std::vector<MenuItem>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const MenuItem& x, const MenuItem& y) {
        return x.title == y.title && x.enabled == y.enabled && x.separator == y.separator &&
               readAlike(x.submenu, y.submenu);
    });
}

}  // namespace talvor
