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
    item.show("graduationcap.fill", "3");
    item.show("", "Organic Chemi\u2026 24:59");
    item.show("alarm.fill", "Time\u2019s up");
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

}  // namespace
}  // namespace talvor
