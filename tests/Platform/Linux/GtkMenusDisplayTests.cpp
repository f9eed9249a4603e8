#include "Platform/Linux/GtkMenus.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <map>
#include <set>
#include <string>
#include <vector>

// The menu bar on a GtkApplication of the test's own: its model, its actions and its keys.
namespace talvor {
namespace {

using Strings = std::vector<std::string>;

// Calls `each` with every item of the model and of the menus it links to, depth first, as a
// reader of the model finds them.
template <typename Each>
void forEachItem(GMenuModel* model, const Each& each) {
    for (gint i = 0; i < g_menu_model_get_n_items(model); ++i) {
        each(model, i);
        GMenuLinkIter* links = g_menu_model_iterate_item_links(model, i);
        GMenuModel* linked = nullptr;
        while (g_menu_link_iter_get_next(links, nullptr, &linked)) {
            forEachItem(linked, each);
            g_object_unref(linked);
        }
        g_object_unref(links);
    }
}

// Every item's "accel" attribute with its label.
void collectKeys(GMenuModel* model, Strings& keys) {
    forEachItem(model, [&](GMenuModel* menu, gint i) {
        gchar* accel = nullptr;
        if (g_menu_model_get_item_attribute(menu, i, "accel", "s", &accel)) {
            gchar* label = nullptr;
            g_menu_model_get_item_attribute(menu, i, G_MENU_ATTRIBUTE_LABEL, "s", &label);
            keys.push_back(std::string(accel) + " " + (label ? label : ""));
            g_free(label);
            g_free(accel);
        }
    });
}

// GLib registers one application in a process, and a menu bar needs its application registered,
// as a running program's is: the suite's tests share one.
GtkApplication* registeredApplication() {
    static GtkApplication* const application = [] {
        GtkApplication* made = gtk_application_new(nullptr, G_APPLICATION_NON_UNIQUE);
        return g_application_register(G_APPLICATION(made), nullptr, nullptr) ? made : nullptr;
    }();
    return application;
}

TEST(GtkMenus, TheModelCarriesTheKeysAndTheActionsFollowTheirEnabledState) {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    GtkApplication* const application = registeredApplication();
    ASSERT_NE(application, nullptr);
    const std::vector<GtkMenus::Menu> layout{
        {"Talvor Planner", {{{"settings", "Settings…", "<Control>comma"}}, {{"about", "About", std::nullopt}}}},
        {"View", {{{"dashboard", "Dashboard", std::nullopt}}, {{"reload", "Reload", "<Control>r"}}}},
    };
    std::set<std::string> enabled{"about", "reload"};
    Strings activated;
    {
        GtkMenus menus(application, layout,
                       {[&](const std::string& action) { activated.push_back(action); },
                        [&](const std::string& action) { return enabled.contains(action); }});
        EXPECT_EQ(gtk_application_get_menubar(application), menus.model());
        Strings keys;
        collectKeys(menus.model(), keys);
        EXPECT_EQ(keys, (Strings{"<Control>comma Settings…", "<Control>r Reload"}));
        gchar** accels = gtk_application_get_accels_for_action(application, "app.reload");
        ASSERT_TRUE(accels && accels[0]);
        EXPECT_STREQ(accels[0], "<Primary>r");  // GTK's own spelling of Ctrl
        g_strfreev(accels);

        // A disabled action does not run, from its item or its key alike.
        GActionGroup* actions = G_ACTION_GROUP(application);
        EXPECT_FALSE(g_action_group_get_action_enabled(actions, "settings"));
        g_action_group_activate_action(actions, "settings", nullptr);
        g_action_group_activate_action(actions, "reload", nullptr);
        enabled.insert("settings");
        menus.refresh();
        EXPECT_TRUE(g_action_group_get_action_enabled(actions, "settings"));
        g_action_group_activate_action(actions, "settings", nullptr);
        EXPECT_EQ(activated, (Strings{"reload", "settings"}));
    }
    // Gone with the menus: the actions, their keys and the menu bar.
    EXPECT_FALSE(g_action_group_has_action(G_ACTION_GROUP(application), "reload"));
    EXPECT_EQ(gtk_application_get_menubar(application), nullptr);
    gchar** accels = gtk_application_get_accels_for_action(application, "app.reload");
    EXPECT_FALSE(accels && accels[0]);
    g_strfreev(accels);
}

// Every item's label, with its action's name after a colon.
void collectLabels(GMenuModel* model, Strings& labels) {
    forEachItem(model, [&](GMenuModel* menu, gint i) {
        gchar* label = nullptr;
        gchar* action = nullptr;
        g_menu_model_get_item_attribute(menu, i, G_MENU_ATTRIBUTE_LABEL, "s", &label);
        g_menu_model_get_item_attribute(menu, i, G_MENU_ATTRIBUTE_ACTION, "s", &action);
        if (label || action)
            labels.push_back(std::string(label ? label : "") + (action ? ":" + std::string(action) : ""));
        g_free(label);
        g_free(action);
    });
}

// A submenu's items are actions like the others; an item's title comes anew from `title` on
// each refresh, in its own place, and still runs its action.
TEST(GtkMenus, SubmenuItemsRunTheirActionsAndTakeTheTitlesTheyAreGiven) {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    GtkApplication* const application = registeredApplication();
    ASSERT_NE(application, nullptr);
    const std::vector<GtkMenus::Menu> layout{
        {"View",
         {{{"timer", "Timer", std::nullopt},
           {"widgets",
            "Widgets",
            std::nullopt,
            {{"widgets.DueToday", "Due Today", std::nullopt}, {"widgets.Streak", "Streak", std::nullopt}}}},
          {{"reload", "Reload", "<Control>r"}}}},
    };
    std::map<std::string, std::string> titles{{"widgets.DueToday", "Add Due Today"}, {"widgets.Streak", "Add Streak"}};
    Strings activated;
    GtkMenus menus(application, layout,
                   {[&](const std::string& action) { activated.push_back(action); }, nullptr,
                    [&](const std::string& action) {
                        const auto found = titles.find(action);
                        return found == titles.end() ? std::string() : found->second;
                    }});
    Strings labels;
    collectLabels(menus.model(), labels);
    EXPECT_EQ(labels, (Strings{"View", "Timer:app.timer", "Widgets", "Add Due Today:app.widgets.DueToday",
                               "Add Streak:app.widgets.Streak", "Reload:app.reload"}));
    titles["widgets.DueToday"] = "Remove Due Today";
    menus.refresh();
    labels.clear();
    collectLabels(menus.model(), labels);
    EXPECT_EQ(labels, (Strings{"View", "Timer:app.timer", "Widgets", "Remove Due Today:app.widgets.DueToday",
                               "Add Streak:app.widgets.Streak", "Reload:app.reload"}));
    g_action_group_activate_action(G_ACTION_GROUP(application), "widgets.DueToday", nullptr);
    g_action_group_activate_action(G_ACTION_GROUP(application), "widgets.Streak", nullptr);
    EXPECT_FALSE(g_action_group_has_action(G_ACTION_GROUP(application), "widgets"));
    EXPECT_EQ(activated, (Strings{"widgets.DueToday", "widgets.Streak"}));
}

}  // namespace
}  // namespace talvor
