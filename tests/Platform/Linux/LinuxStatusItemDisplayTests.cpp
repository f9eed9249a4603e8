#include "Platform/Linux/LinuxStatusItem.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <filesystem>

#include "tests/support/TestData.h"

// The status item on the test's display and private bus, with no status-notifier host there: it
// still takes its labels and its menu still opens the panel.
namespace talvor {
namespace {

TEST(LinuxStatusItem, TakesLabelsAndItsMenuOpensThePanel) {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    const std::filesystem::path icons =
        std::filesystem::path(TALVOR_FIXTURES_DIR).parent_path().parent_path() / "App" / "Resources" / "icons";
    ASSERT_TRUE(std::filesystem::exists(icons / "talvor-cap-symbolic.svg"));
    LinuxStatusItem item(icons);
    int opened = 0;
    item.setOpenPanel([&] { ++opened; });
    item.setSymbol("graduationcap.fill");
    item.setText("3");
    item.setSymbol("");
    item.setText("Organic Chemi\u2026 24:59");
    item.setSymbol("alarm.fill");
    item.setText("Time\u2019s up");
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
        std::filesystem::path(TALVOR_FIXTURES_DIR).parent_path().parent_path() / "App" / "Resources" / "icons";
    LinuxStatusItem item(icons);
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

}  // namespace
}  // namespace talvor
