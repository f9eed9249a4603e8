#include "Platform/Linux/GtkMenuBarWindow.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "tests/support/GLibLoop.h"
#include "tests/support/Screenshot.h"
#include "tests/support/TestData.h"

// The menu-bar panel's window on the test's display.
namespace talvor {
namespace {

using namespace std::chrono_literals;

TEST(GtkMenuBarWindow, ALongTitleEllipsizesAndThePanelKeepsItsWidth) {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    const std::filesystem::path resources(TALVOR_RESOURCES_DIR);
    const std::string title =
        "Organic Chemistry lab report on the synthesis of aspirin, with the full error analysis and discussion";
    MenuBarPanelView view;
    view.indigo = {0.31, 0.27, 0.9, 1};
    MenuBarPanelView::Timer timer;
    timer.tint = view.indigo;
    timer.dial.time = "25:00";
    timer.title = title;
    timer.buttons = {{"Start", "", "Start the timer", true, true, false}};
    view.timer = timer;
    MenuBarPanelView::UpNext upNext;
    upNext.count = "1 due";
    upNext.rows = {{"a1", title, "Chemistry", std::nullopt, "Today", false, false}};
    view.upNext = upNext;
    GtkMenuBarWindow panel(resources / "icons", resources / "menubar-panel.css");
    panel.setContent(view);
    panel.show();
    testsupport::iterateUntil([&] { return panel.window() && gtk_widget_get_mapped(panel.window()); }, 10s);
    ASSERT_TRUE(panel.window() && gtk_widget_get_mapped(panel.window()));
    // Laid out, and past the fade (whose ticks a busy machine spaces out).
    testsupport::iterateUntil([&] { return gtk_widget_get_allocated_width(panel.window()) > 1; }, 10s);
    GtkWidget* column = gtk_bin_get_child(GTK_BIN(panel.window()));
    testsupport::iterateUntil([&] { return gtk_widget_get_opacity(column) == 1; }, 10s);
    EXPECT_EQ(gtk_widget_get_opacity(column), 1);
    testsupport::iterateUntil([] { return false; }, 200ms);  // drawn
    EXPECT_EQ(gtk_widget_get_allocated_width(panel.window()), 300);
    EXPECT_TRUE(testsupport::saveScreenshot(testsupport::xWindowOf(panel.window()), "menubar-panel-long-title"));
}

}  // namespace
}  // namespace talvor
