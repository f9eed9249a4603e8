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
// and among the application's keys; an item with a submenu opens it and is no action. A
// disabled action neither runs from its item nor from its key. The actions are the
// application's until this value goes.
class GtkMenus {
public:
    struct Item {
        std::string action;  // a GAction name: letters, digits, "-" and "."
        std::string title;
        std::optional<std::string> accelerator;  // "<Control>r"
        std::vector<Item> submenu{};
    };
    struct Menu {
        std::string title;
        std::vector<std::vector<Item>> sections;
    };
    struct Handlers {
        std::function<void(const std::string& action)> activate;
        std::function<bool(const std::string& action)> enabled;
        // What an item says now, in place of its title; none keeps the titles.
        std::function<std::string(const std::string& action)> title = nullptr;
    };

    GtkMenus(GtkApplication* application, const std::vector<Menu>& menus, Handlers handlers);
    ~GtkMenus();
    GtkMenus(const GtkMenus&) = delete;
    GtkMenus& operator=(const GtkMenus&) = delete;

    // Asks `enabled` and `title` again for every item.
    void refresh();
    [[nodiscard]] GMenuModel* model() const { return G_MENU_MODEL(menuBar_.get()); }

private:
    // An action's item where it stands, to be written anew when its title changes.
    struct Placed {
        GObjectHandle<GMenu> menu;
        int position = 0;
        Item item;
        std::string shown;
    };

    // `items` appended to `menu`, their submenus within.
    void append(GMenu* menu, const std::vector<Item>& items);
    [[nodiscard]] GObjectHandle<GMenuItem> entry(const Item& item, const std::string& title) const;
    void addAction(const std::string& name);

    GtkApplication* application_;
    Handlers handlers_;
    GObjectHandle<GMenu> menuBar_;
    std::vector<GObjectHandle<GSimpleAction>> actions_;
    std::vector<SignalConnection> activations_;
    std::vector<Placed> placed_;
};

}  // namespace talvor
