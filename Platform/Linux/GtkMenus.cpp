/*
 * Turns plain menu descriptions into a GMenuModel, installs it as the application's menu bar and
 * passes activations to the handlers. The constructor walks the menus and their sections through
 * append, which creates the items and, through addAction, the actions behind them. append also
 * records where an item stands, so that refresh can later rewrite its title in place. The list of
 * actions serves refresh for the enabled states and tells the destructor what to withdraw from the
 * application.
 */
#include "Platform/Linux/GtkMenus.h"

namespace talvor {

GtkMenus::GtkMenus(GtkApplication* application, const std::vector<Menu>& menus, Handlers handlers)
    : application_(application), handlers_(std::move(handlers)), menuBar_(g_menu_new()) {
    for (const Menu& menu : menus) {
        const GObjectHandle<GMenu> submenu(g_menu_new());
        for (const auto& section : menu.sections) {
            const GObjectHandle<GMenu> group(g_menu_new());
            append(group.get(), section);
            g_menu_append_section(submenu.get(), nullptr, G_MENU_MODEL(group.get()));
        }
        g_menu_append_submenu(menuBar_.get(), menu.title.c_str(), G_MENU_MODEL(submenu.get()));
    }
    gtk_application_set_menubar(application_, G_MENU_MODEL(menuBar_.get()));
    // Applies the handlers' titles and enabled states at once, since the items were built with
    // their plain titles.
    refresh();
}

void GtkMenus::append(GMenu* menu, const std::vector<Item>& items) {
    for (const Item& item : items) {
        if (!item.submenu.empty()) {
            const GObjectHandle<GMenu> inner(g_menu_new());
            append(inner.get(), item.submenu);
            g_menu_append_submenu(menu, item.title.c_str(), G_MENU_MODEL(inner.get()));
            continue;
        }
        // The count is taken before the item is appended, so it is the index the item is about to
        // get: in a menu of two items the new one is recorded at 2. Submenus count too, as they
        // occupy positions in the same menu.
        placed_.push_back(
            {GObjectHandle<GMenu>::retain(menu), g_menu_model_get_n_items(G_MENU_MODEL(menu)), item, item.title});
        g_menu_append_item(menu, entry(item, item.title).get());
        if (item.accelerator) {
            const std::string detailed = "app." + item.action;
            const char* keys[] = {item.accelerator->c_str(), nullptr};
            gtk_application_set_accels_for_action(application_, detailed.c_str(), keys);
        }
        addAction(item.action);
    }
}

GObjectHandle<GMenuItem> GtkMenus::entry(const Item& item, const std::string& title) const {
    const std::string detailed = "app." + item.action;
    GObjectHandle<GMenuItem> made(g_menu_item_new(title.c_str(), detailed.c_str()));
    // Read by whoever must know the menus' keys, as well as drawn beside the title.
    if (item.accelerator) g_menu_item_set_attribute(made.get(), "accel", "s", item.accelerator->c_str());
    return made;
}

void GtkMenus::addAction(const std::string& name) {
    GObjectHandle<GSimpleAction> action(g_simple_action_new(name.c_str(), nullptr));
    activations_.push_back(SignalConnection::connect<void(GSimpleAction*, GVariant*)>(
        action.get(), "activate", [this, name](GSimpleAction*, GVariant*) {
            if (handlers_.activate) handlers_.activate(name);
        }));
    g_action_map_add_action(G_ACTION_MAP(application_), G_ACTION(action.get()));
    actions_.push_back(std::move(action));
}

GtkMenus::~GtkMenus() {
    // The activation handlers capture this object, so they go before anything else is taken down.
    activations_.clear();
    for (const auto& action : actions_) {
        const char* name = g_action_get_name(G_ACTION(action.get()));
        const std::string detailed = std::string("app.") + name;
        const char* none[] = {nullptr};
        gtk_application_set_accels_for_action(application_, detailed.c_str(), none);
        g_action_map_remove_action(G_ACTION_MAP(application_), name);
    }
    // A menu bar that someone else has installed in the meantime is left alone.
    if (gtk_application_get_menubar(application_) == G_MENU_MODEL(menuBar_.get()))
        gtk_application_set_menubar(application_, nullptr);
}

void GtkMenus::refresh() {
    for (const auto& action : actions_) {
        // Without an enabled handler the actions all stay enabled.
        const bool enabled = !handlers_.enabled || handlers_.enabled(g_action_get_name(G_ACTION(action.get())));
        g_simple_action_set_enabled(action.get(), enabled);
    }
    if (!handlers_.title) return;
    // A menu's item cannot be changed in place: a new one takes its position.
    for (Placed& placed : placed_) {
        std::string title = handlers_.title(placed.item.action);
        // An empty answer keeps the title now shown, and an unchanged one spares the model a
        // needless removal and insertion.
        if (title.empty() || title == placed.shown) continue;
        // Removing and inserting at the same index leaves the other recorded positions valid.
        g_menu_remove(placed.menu.get(), placed.position);
        g_menu_insert_item(placed.menu.get(), placed.position, entry(placed.item, title).get());
        placed.shown = std::move(title);
    }
}

}  // namespace talvor
