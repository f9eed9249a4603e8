#include "Platform/Linux/LinuxStatusItem.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/desktop/DbusmenuLayout.h"
#include "tests/support/fixtures/TestData.h"
#include "tests/support/fixtures/TestPaths.h"

// The status item on the test's display and private bus, with no status-notifier host there: it
// still takes its labels and its menu still opens the panel.
namespace talvor {
namespace {

// One of the indicator's texts, read as the desktop's host reads it: the test does not link the
// indicator's library, which the item loads when it appears.
std::string text(AppIndicator* indicator, const char* property) {
    gchar* value = nullptr;
    g_object_get(indicator, property, &value, nullptr);
    std::string read = value ? value : "";
    g_free(value);
    return read;
}

TEST(LinuxStatusItem, TakesLabelsAndItsMenuOpensThePanel) {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    const std::filesystem::path icons =
        std::filesystem::path(testsupport::fixturesDir()).parent_path().parent_path() / "App" / "Resources" / "icons";
    ASSERT_TRUE(std::filesystem::exists(icons / "talvor-cap-symbolic.svg"));
    LinuxStatusItem item(icons);
    // Not on the desktop until it appears, with the label it was given meanwhile.
    EXPECT_EQ(item.indicator(), nullptr);
    EXPECT_FALSE(item.shown());
    item.setSymbol("alarm.fill");
    item.setText("5");
    item.appear();
    int opened = 0;
    item.setOpenPanel([&] { ++opened; });
    const auto shows = [&](const char* icon, const char* label) {
        EXPECT_EQ(text(item.indicator(), "icon-name"), icon);
        EXPECT_EQ(text(item.indicator(), "label"), label);
        EXPECT_EQ(text(item.indicator(), "icon-desc"), "Talvor Planner");
    };
    shows("talvor-alarm-symbolic", "5");
    item.setSymbol("graduationcap.fill");
    item.setText("3");
    shows("talvor-cap-symbolic", "3");
    item.setSymbol("");
    item.setText("Organic Chemi\u2026 24:59");
    shows("talvor-timer-symbolic", "Organic Chemi\u2026 24:59");
    item.setSymbol("alarm.fill");
    item.setText("Time\u2019s up");
    shows("talvor-alarm-symbolic", "Time\u2019s up");
    while (g_main_context_iteration(nullptr, FALSE)) {}
    // The menu's one item, as the host activates it.
    GList* entries = gtk_container_get_children(GTK_CONTAINER(item.menu()));
    ASSERT_EQ(g_list_length(entries), 1u);
    GtkWidget* open = GTK_WIDGET(entries->data);
    g_list_free(entries);
    EXPECT_STREQ(gtk_menu_item_get_label(GTK_MENU_ITEM(open)), "Open Panel");
    gtk_menu_item_activate(GTK_MENU_ITEM(open));
    EXPECT_EQ(opened, 1);
}

// With no status-notifier host on the bus, the indicator falls back to a tray icon 100 ms
// after it started, and that fallback looks for the icon folder in the icon theme's search
// path; it used to read past the end of that list and crash.
TEST(LinuxStatusItem, OutlivesTheFallbackWithoutAHost) {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    const std::filesystem::path icons =
        std::filesystem::path(testsupport::fixturesDir()).parent_path().parent_path() / "App" / "Resources" / "icons";
    LinuxStatusItem item(icons);
    item.appear();
    item.setSymbol("graduationcap.fill");
    item.setText("2");
    const gint64 until = g_get_monotonic_time() + 600'000;
    while (g_get_monotonic_time() < until) g_main_context_iteration(nullptr, FALSE);
    item.setSymbol("");
    item.setText("24:59");
    while (g_main_context_iteration(nullptr, FALSE)) {}
    gchar** paths = nullptr;
    gint count = 0;
    gtk_icon_theme_get_search_path(gtk_icon_theme_get_default(), &paths, &count);
    int found = 0;
    for (gint i = 0; i < count; ++i) found += icons.string() == paths[i];
    g_strfreev(paths);
    EXPECT_EQ(found, 1);
}

// The desktop shows the item only through a status-notifier host or a tray: this display has
// neither until the test takes the screen's tray selection, as a tray does.
TEST(LinuxStatusItem, IsShownOnlyWhereAHostOrATrayIs) {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    const std::filesystem::path icons =
        std::filesystem::path(testsupport::fixturesDir()).parent_path().parent_path() / "App" / "Resources" / "icons";
    LinuxStatusItem item(icons);
    item.appear();
    while (g_main_context_iteration(nullptr, FALSE)) {}
    EXPECT_FALSE(item.shown());
    GtkWidget* tray = gtk_invisible_new();
    gtk_widget_realize(tray);
    const GdkAtom selection = gdk_atom_intern("_NET_SYSTEM_TRAY_S0", FALSE);
    ASSERT_TRUE(gtk_selection_owner_set(tray, selection, GDK_CURRENT_TIME));
    EXPECT_TRUE(item.shown());
    gtk_selection_owner_set(nullptr, selection, GDK_CURRENT_TIME);
    gtk_widget_destroy(tray);
    while (g_main_context_iteration(nullptr, FALSE)) {}
    EXPECT_FALSE(item.shown());
}

// The item's menu as a host reads it over the bus.
std::vector<std::string> menuOverTheBus(std::vector<int>& ids) {
    GDBusConnection* own = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    const std::string owner = g_dbus_connection_get_unique_name(own);
    g_object_unref(own);
    GDBusConnection* host = testsupport::separateSessionConnection();
    GVariant* layout = testsupport::getLayout(host, owner, "/org/ayatana/NotificationItem/talvor_planner/Menu");
    g_object_unref(host);
    EXPECT_TRUE(layout);
    if (!layout) return {};
    std::vector<std::string> entries = testsupport::menuEntries(layout, ids);
    g_variant_unref(layout);
    return entries;
}

// The program's entries stand above "Open Panel", in place of those given before, and run
// their actions; a host reads them over the bus.
TEST(LinuxStatusItem, ShowsTheEntriesItIsGiven) {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    const std::filesystem::path icons =
        std::filesystem::path(testsupport::fixturesDir()).parent_path().parent_path() / "App" / "Resources" / "icons";
    LinuxStatusItem item(icons);
    item.appear();
    int starts = 0, presets = 0;
    item.setMenuItems({{"Start \u00B7 25 min", false, false, nullptr}, {"Start", true, false, [&] { ++starts; }}});
    item.setMenuItems({{"Start \u00B7 25 min", false, false, nullptr},
                       {"Start", true, false, [&] { ++starts; }},
                       {"50 min", true, false, [&] { ++presets; }}});
    while (g_main_context_iteration(nullptr, FALSE)) {}
    std::vector<int> ids;
    EXPECT_EQ(menuOverTheBus(ids),
              (std::vector<std::string>{"Start \u00B7 25 min (disabled)", "Start", "50 min", "-", "Open Panel"}));
    GList* entries = gtk_container_get_children(GTK_CONTAINER(item.menu()));
    ASSERT_EQ(g_list_length(entries), 5u);
    gtk_menu_item_activate(GTK_MENU_ITEM(g_list_nth_data(entries, 1)));
    g_list_free(entries);
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(presets, 0);

    // An entry that opens a submenu: its entries run their actions, also those of a menu given
    // again that reads as before.
    int added = 0, addedLater = 0;
    item.setMenuItems({{"Widgets", true, false, nullptr, {{"Add Streak", true, false, [&] { ++added; }}}}});
    item.setMenuItems({{"Widgets", true, false, nullptr, {{"Add Streak", true, false, [&] { ++addedLater; }}}}});
    entries = gtk_container_get_children(GTK_CONTAINER(item.menu()));
    ASSERT_EQ(g_list_length(entries), 3u);  // Widgets, the separator, Open Panel
    GtkWidget* submenu = gtk_menu_item_get_submenu(GTK_MENU_ITEM(g_list_nth_data(entries, 0)));
    g_list_free(entries);
    ASSERT_TRUE(submenu);
    GList* inner = gtk_container_get_children(GTK_CONTAINER(submenu));
    ASSERT_EQ(g_list_length(inner), 1u);
    EXPECT_STREQ(gtk_menu_item_get_label(GTK_MENU_ITEM(inner->data)), "Add Streak");
    gtk_menu_item_activate(GTK_MENU_ITEM(inner->data));
    g_list_free(inner);
    EXPECT_EQ(added, 0);
    EXPECT_EQ(addedLater, 1);
}

}  // namespace
}  // namespace talvor
