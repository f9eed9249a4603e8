#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Linux/GObjectHandle.h"
#include "Platform/Linux/SignalConnection.h"

namespace talvor {

// The program's menus as one GMenuModel, the application's menu bar, each item an action of the
// application ("app." and its name) with its key, if any, both as the item's "accel" attribute
// and among the application's keys. A disabled action neither runs from its item nor from its
// key. The actions are the application's until this value goes.
class GtkMenus {
public:
    struct Item {
        std::string action;  // a GAction name: letters, digits, "-" and "."
        std::string title;
        std::optional<std::string> accelerator;  // "<Control>r"
    };
    struct Menu {
        std::string title;
        std::vector<std::vector<Item>> sections;
    };
    struct Handlers {
        std::function<void(const std::string& action)> activate;
        std::function<bool(const std::string& action)> enabled;
    };

    GtkMenus(GtkApplication* application, const std::vector<Menu>& menus, Handlers handlers);
    ~GtkMenus();
    GtkMenus(const GtkMenus&) = delete;
    GtkMenus& operator=(const GtkMenus&) = delete;

    // Asks `enabled` again for every item.
    void refresh();
    [[nodiscard]] GMenuModel* model() const { return G_MENU_MODEL(menuBar_.get()); }

private:
    GtkApplication* application_;
    Handlers handlers_;
    GObjectHandle<GMenu> menuBar_;
    std::vector<GObjectHandle<GSimpleAction>> actions_;
    std::vector<SignalConnection> activations_;
};

}  // namespace talvor
