#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <csignal>
#include <optional>
#include <string>
#include <vector>

// After GoogleTest, whose names X11's macros would clash with.
#include <gdk/gdkx.h>

#include "Platform/Linux/GObjectHandle.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/GLibLoop.h"
#include "tests/support/ProgramOnStub.h"
#include "tests/support/Screenshot.h"
#include "tests/support/StatusNotifierHost.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/TestData.h"
#include "tests/support/TestPaths.h"
#include "tests/support/WaitFor.h"
#include "tests/support/WindowManager.h"

// The widget gallery of the real program under openbox, with a stand-in for the desktop's
// status-notifier watcher: Due Today picked from the menu bar's View > Widgets shows its
// widget; the status item's menu then offers to remove it, adds Schedule and removes Due Today;
// a terminal's --remove reaches that menu too.
namespace talvor {
namespace {

constexpr const char* kProgramName = "com.talvorplanner.TalvorPlanner";
constexpr const char* kItemPath = "/org/ayatana/NotificationItem/talvor_planner";
constexpr const char* kMenuBarPath = "/com/talvorplanner/TalvorPlanner/menus/menubar";

using testsupport::kEventWait;
using testsupport::waitFor;

// The status item's menu as a host reads it: its whole layout, submenus within.
std::string itemMenu() {
    using testsupport::gdbusCall;
    using testsupport::gdbusText;
    const std::string answer = gdbusCall(kProgramName, kItemPath, "org.freedesktop.DBus.Properties.Get",
                                         gdbusText("org.kde.StatusNotifierItem") + " " + gdbusText("Menu"));
    const auto open = answer.find("'/"), close = answer.find("'", open + 1);
    if (open == std::string::npos || close == std::string::npos) return "";
    return gdbusCall(kProgramName, answer.substr(open + 1, close - open - 1), "com.canonical.dbusmenu.GetLayout",
                     "-- 0 -1 \"[]\"");
}

bool itemMenuHas(const std::string& label) {
    return waitFor([&] { return itemMenu().find("'label': <'" + label + "'>") != std::string::npos; }, kEventWait);
}

// A menu as the desktop reads it from the program over the bus, once its items have come.
GObjectHandle<GMenuModel> loaded(GMenuModel* menu) {
    GObjectHandle<GMenuModel> held(menu);
    // A menu read over the bus fetches its items once someone listens for them.
    g_signal_connect(menu, "items-changed", G_CALLBACK(+[](GMenuModel*, gint, gint, gint) {}), nullptr);
    testsupport::iterateUntil([&] { return g_menu_model_get_n_items(menu) > 0; }, kEventWait);
    return held;
}

// A menu's entries in the order the keys move through them: its sections' items, one after
// another, each with its submenu if it has one.
struct Entry {
    std::string label;
    GObjectHandle<GMenuModel> submenu;
};
std::vector<Entry> entries(GMenuModel* menu) {
    std::vector<Entry> found;
    for (gint i = 0; i < g_menu_model_get_n_items(menu); ++i) {
        if (GMenuModel* section = g_menu_model_get_item_link(menu, i, G_MENU_LINK_SECTION)) {
            for (Entry& entry : entries(loaded(section).get())) found.push_back(std::move(entry));
            continue;
        }
        gchar* label = nullptr;
        g_menu_model_get_item_attribute(menu, i, G_MENU_ATTRIBUTE_LABEL, "s", &label);
        GMenuModel* submenu = g_menu_model_get_item_link(menu, i, G_MENU_LINK_SUBMENU);
        found.push_back({label ? label : "", submenu ? loaded(submenu) : GObjectHandle<GMenuModel>()});
        g_free(label);
    }
    return found;
}

// The keys that go from the menu bar's first menu, as F10 opens it, to the entry each label
// names in turn, found in the program's menu bar by label rather than by counting: across the
// bar to the first, down its menu to the next, into that one's submenu to the one after. The
// keys pass over no disabled entry: every one on the way must be enabled.
std::string menuKeys(const std::vector<std::string>& path) {
    const GObjectHandle<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
    GObjectHandle<GMenuModel> menu = loaded(G_MENU_MODEL(g_dbus_menu_model_get(bus.get(), kProgramName, kMenuBarPath)));
    std::string keys = "F10";
    for (std::size_t step = 0; step < path.size(); ++step) {
        const std::vector<Entry> found = entries(menu.get());
        std::size_t at = 0;
        while (at < found.size() && found[at].label != path[step]) ++at;
        if (at == found.size()) return "";
        if (step == 0) {
            for (std::size_t i = 0; i < at; ++i) keys += " Right";
        } else {
            // The bar's menu opens with no entry chosen, a submenu on its first.
            for (std::size_t i = step == 1 ? 0 : 1; i <= at; ++i) keys += " Down";
            if (step + 1 < path.size()) keys += " Right";
        }
        menu = found[at].submenu;
        if (!menu && step + 1 < path.size()) return "";
    }
    return keys;
}

bool shows(const char* title) {
    return waitFor([&] { return testsupport::findWindow(title).has_value(); }, kEventWait);
}

bool gone(const char* title) {
    return waitFor([&] { return !testsupport::findWindow(title).has_value(); }, kEventWait);
}

TEST(WidgetGalleryDisplay, TheMenusAddAndRemoveWidgetsAndFollowTheDesktop) {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    testsupport::TemporaryFolder folder;
    testsupport::WindowManager manager(folder.path());
    ASSERT_TRUE(manager.managing()) << manager.log();
    testsupport::StatusNotifierWatcher watcher(folder.path());
    ASSERT_TRUE(watcher.ready()) << watcher.log();

    testsupport::ProgramOnStub stub;
    const auto log = [&] { return stub.log(); };
    stub.start();
    const std::optional<unsigned long> window = stub.mainWindow();
    ASSERT_TRUE(window) << log();
    ASSERT_TRUE(stub.ready()) << log();
    ASSERT_TRUE(waitFor([&] { return watcher.registered(kItemPath); }, kEventWait)) << log() << watcher.log();
    ASSERT_TRUE(itemMenuHas("Add Due Today")) << itemMenu();

    // The menu bar's View > Widgets > Add Due Today, reached with the keys.
    const std::string keys = menuKeys({"View", "Widgets", "Add Due Today"});
    ASSERT_FALSE(keys.empty());
    const std::string id = std::to_string(*window);
    ASSERT_TRUE(testsupport::runCommand("xdotool windowactivate --sync " + id +
                                        " 2>/dev/null; xdotool windowfocus --sync " + id + " key --delay 150 " + keys));
    const unsigned long root = gdk_x11_get_default_root_xwindow();
    testsupport::settleForScreenshot();
    EXPECT_TRUE(testsupport::saveScreenshot(root, "widget-gallery-menu"));
    ASSERT_TRUE(testsupport::runCommand("xdotool key Return"));
    ASSERT_TRUE(shows("Due Today")) << log();
    EXPECT_TRUE(testsupport::waitUntilDrawn(*testsupport::findWindow("Due Today"), kEventWait));
    testsupport::ChildProcess list({testsupport::widgetsProgram(), "--list"}, folder.path() / "list.log",
                                   stub.environment);
    EXPECT_EQ(list.wait(kEventWait), 0);
    EXPECT_TRUE(testsupport::readFile(folder.path() / "list.log").starts_with("DueToday medium "))
        << testsupport::readFile(folder.path() / "list.log");

    // The status item's menu follows, and its entries run the same command.
    ASSERT_TRUE(itemMenuHas("Remove Due Today")) << itemMenu();
    ASSERT_TRUE(testsupport::clickItemMenuEntry(kProgramName, kItemPath, "Add Schedule"));
    ASSERT_TRUE(shows("Schedule")) << log();
    ASSERT_TRUE(itemMenuHas("Remove Schedule")) << itemMenu();
    ASSERT_TRUE(testsupport::clickItemMenuEntry(kProgramName, kItemPath, "Remove Due Today"));
    EXPECT_TRUE(gone("Due Today")) << log();
    EXPECT_TRUE(itemMenuHas("Add Due Today")) << itemMenu();

    // A terminal removes the last one: the menu hears of it from the file, and the host ends.
    testsupport::ChildProcess remove({testsupport::widgetsProgram(), "--remove", "schedule"},
                                     folder.path() / "remove.log", stub.environment);
    EXPECT_EQ(remove.wait(kEventWait), 0) << testsupport::readFile(folder.path() / "remove.log");
    EXPECT_TRUE(itemMenuHas("Add Schedule")) << itemMenu();
    EXPECT_TRUE(gone("Schedule")) << log();
    EXPECT_EQ(stub.quit(), 0) << log();
}

}  // namespace
}  // namespace talvor
