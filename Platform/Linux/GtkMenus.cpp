#include "Platform/Linux/GtkMenus.h"

namespace talvor {

GtkMenus::GtkMenus(GtkApplication* application, const std::vector<Menu>& menus, Handlers handlers)
    : application_(application), handlers_(std::move(handlers)), menuBar_(g_menu_new()) {
    for (const Menu& menu : menus) {
        const GObjectHandle<GMenu> submenu(g_menu_new());
        for (const auto& section : menu.sections) {
            const GObjectHandle<GMenu> group(g_menu_new());
            for (const Item& item : section) {
                const std::string detailed = "app." + item.action;
                const GObjectHandle<GMenuItem> entry(g_menu_item_new(item.title.c_str(), detailed.c_str()));
                if (item.accelerator) {
                    // Read by whoever must know the menus' keys, as well as drawn beside the title.
                    g_menu_item_set_attribute(entry.get(), "accel", "s", item.accelerator->c_str());
                    const char* keys[] = {item.accelerator->c_str(), nullptr};
                    gtk_application_set_accels_for_action(application_, detailed.c_str(), keys);
                }
                g_menu_append_item(group.get(), entry.get());

                GObjectHandle<GSimpleAction> action(g_simple_action_new(item.action.c_str(), nullptr));
                activations_.push_back(SignalConnection::connect<void(GSimpleAction*, GVariant*)>(
                    action.get(), "activate", [this, name = item.action](GSimpleAction*, GVariant*) {
                        if (handlers_.activate) handlers_.activate(name);
                    }));
                g_action_map_add_action(G_ACTION_MAP(application_), G_ACTION(action.get()));
                actions_.push_back(std::move(action));
            }
            g_menu_append_section(submenu.get(), nullptr, G_MENU_MODEL(group.get()));
        }
        g_menu_append_submenu(menuBar_.get(), menu.title.c_str(), G_MENU_MODEL(submenu.get()));
    }
    gtk_application_set_menubar(application_, G_MENU_MODEL(menuBar_.get()));
    refresh();
}

GtkMenus::~GtkMenus() {
    activations_.clear();
    for (const auto& action : actions_) {
        const char* name = g_action_get_name(G_ACTION(action.get()));
        const std::string detailed = std::string("app.") + name;
        const char* none[] = {nullptr};
        gtk_application_set_accels_for_action(application_, detailed.c_str(), none);
        g_action_map_remove_action(G_ACTION_MAP(application_), name);
    }
    if (gtk_application_get_menubar(application_) == G_MENU_MODEL(menuBar_.get()))
        gtk_application_set_menubar(application_, nullptr);
}

void GtkMenus::refresh() {
    for (const auto& action : actions_) {
        const bool enabled = !handlers_.enabled || handlers_.enabled(g_action_get_name(G_ACTION(action.get())));
        g_simple_action_set_enabled(action.get(), enabled);
    }
}

}  // namespace talvor
