#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

// After GoogleTest, whose names X11's macros would clash with.
#include <gdk/gdkx.h>

#include "Platform/Linux/GObjectHandle.h"
#include "tests/support/desktop/GLibLoop.h"
#include "tests/support/desktop/NotificationDaemon.h"
#include "tests/support/desktop/Screenshot.h"
#include "tests/support/desktop/StatusNotifierHost.h"
#include "tests/support/desktop/WaitFor.h"
#include "tests/support/desktop/WindowManager.h"
#include "tests/support/fixtures/ChildProcess.h"
#include "tests/support/fixtures/TemporaryFolder.h"
#include "tests/support/fixtures/TestData.h"
#include "tests/support/fixtures/TestPaths.h"
#include "tests/support/program/ProgramOnStub.h"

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

// A desktop under a window manager, with a status-notifier watcher on the bus for the program's
// status item.
class WidgetGalleryDisplay : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
        ASSERT_TRUE(manager.managing()) << manager.log();
        ASSERT_TRUE(watcher.ready()) << watcher.log();
    }

    testsupport::TemporaryFolder folder;
    testsupport::WindowManager manager{folder.path()};
    testsupport::StatusNotifierWatcher watcher{folder.path()};
};

TEST_F(WidgetGalleryDisplay, TheMenusAddAndRemoveWidgetsAndFollowTheDesktop) {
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

// A list damaged while a widget stands, which the program's reading then sets aside: the host
// writes back what stands, and the menus offer to remove the widget still on the desktop.
TEST_F(WidgetGalleryDisplay, AfterADamagedListIsSetAsideTheMenusFollowTheWidgetsThatStand) {
    testsupport::ProgramOnStub stub;
    const auto log = [&] { return stub.log(); };
    stub.start();
    ASSERT_TRUE(stub.ready()) << log();
    ASSERT_TRUE(waitFor([&] { return watcher.registered(kItemPath); }, kEventWait)) << log() << watcher.log();
    testsupport::ChildProcess add({testsupport::widgetsProgram(), "--add", "schedule"}, folder.path() / "add.log",
                                  stub.environment);
    ASSERT_EQ(add.wait(kEventWait), 0) << testsupport::readFile(folder.path() / "add.log");
    ASSERT_TRUE(shows("Schedule")) << log();
    ASSERT_TRUE(itemMenuHas("Remove Schedule")) << itemMenu();

    // Damaged in one step, as a crash of another writer would leave it.
    const std::filesystem::path list = stub.config() / "talvor-widgets" / "widgets.json";
    const std::filesystem::path damaged = folder.path() / "damaged.json";
    std::ofstream(damaged) << R"({"widgets": [{"kind": "Schedule", "fam)";
    std::filesystem::rename(damaged, list);
    ASSERT_TRUE(waitFor([&] { return std::filesystem::exists(list.string() + ".damaged"); }, kEventWait)) << log();
    ASSERT_TRUE(waitFor([&] { return std::filesystem::exists(list); }, kEventWait)) << log();
    testsupport::ChildProcess listed({testsupport::widgetsProgram(), "--list"}, folder.path() / "list.log",
                                     stub.environment);
    EXPECT_EQ(listed.wait(kEventWait), 0);
    EXPECT_TRUE(testsupport::readFile(folder.path() / "list.log").starts_with("Schedule "))
        << testsupport::readFile(folder.path() / "list.log");
    EXPECT_TRUE(itemMenuHas("Remove Schedule")) << itemMenu();
    EXPECT_TRUE(testsupport::stillAfter(std::chrono::seconds(1), [&] {
        return itemMenu().find("'label': <'Add Schedule'>") == std::string::npos;
    })) << itemMenu();
    EXPECT_TRUE(testsupport::findWindow("Schedule").has_value());
    EXPECT_EQ(stub.quit(), 0) << log();
}

// The program alone in a folder of its own, without talvor-widgets beside it, its resources
// where it looks for them, and a damaged widget list: neither the status item's menu nor the
// menu bar's View offers a widget, and the list set aside is told once in a notification that
// names the kept file.
TEST_F(WidgetGalleryDisplay, WithoutTheHostNoWidgetIsOfferedAndADamagedListIsToldOnce) {
    const std::filesystem::path daemonLog = folder.path() / "daemon.log";
    testsupport::NotificationDaemon daemon(daemonLog, folder.path() / "daemon.out");
    const std::filesystem::path built(testsupport::plannerProgram());
    const std::filesystem::path alone = folder.path() / "bin" / "talvor-planner";
    std::filesystem::create_directories(alone.parent_path());
    std::error_code linked;
    std::filesystem::create_hard_link(built, alone, linked);
    if (linked) std::filesystem::copy_file(built, alone);
    std::filesystem::create_directory_symlink(built.parent_path().parent_path() / "share", folder.path() / "share");

    testsupport::ProgramOnStub stub({.program = alone});
    const std::filesystem::path list = stub.config() / "talvor-widgets" / "widgets.json";
    std::filesystem::create_directories(list.parent_path());
    std::ofstream(list) << R"({"widgets": [{"kind": "DueToday", "fam)";
    const auto log = [&] { return stub.log(); };
    stub.start();
    ASSERT_TRUE(stub.ready()) << log();
    ASSERT_TRUE(waitFor([&] { return watcher.registered(kItemPath); }, kEventWait)) << log() << watcher.log();
    ASSERT_TRUE(itemMenuHas("Open Panel")) << itemMenu();
    EXPECT_EQ(itemMenu().find("Widgets"), std::string::npos) << itemMenu();
    const GObjectHandle<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
    GObjectHandle<GMenuModel> bar = loaded(G_MENU_MODEL(g_dbus_menu_model_get(bus.get(), kProgramName, kMenuBarPath)));
    Entry view;
    for (Entry& entry : entries(bar.get()))
        if (entry.label == "View") view = std::move(entry);
    ASSERT_TRUE(view.submenu);
    std::vector<std::string> labels;
    for (const Entry& entry : entries(view.submenu.get())) labels.push_back(entry.label);
    EXPECT_NE(std::find(labels.begin(), labels.end(), "Floating Timer"), labels.end());
    EXPECT_EQ(std::find(labels.begin(), labels.end(), "Widgets"), labels.end());
    // The View menu open, for a look: Floating Timer with nothing after it in its section.
    const std::optional<unsigned long> window = stub.mainWindow();
    ASSERT_TRUE(window);
    const std::string id = std::to_string(*window);
    ASSERT_TRUE(testsupport::runCommand("xdotool windowactivate --sync " + id +
                                        " 2>/dev/null; xdotool windowfocus --sync " + id + " key --delay 150 " +
                                        menuKeys({"View", "Floating Timer"})));
    testsupport::settleForScreenshot();
    EXPECT_TRUE(testsupport::saveScreenshot(gdk_x11_get_default_root_xwindow(), "widget-gallery-without-host"));
    testsupport::runCommand("xdotool key Escape Escape");

    const auto notified = [&] { return testsupport::readFile(daemonLog); };
    const std::string kept = list.string() + ".damaged";
    const auto tellings = [&] {
        const std::string text = notified();
        std::size_t count = 0;
        for (std::size_t at = text.find("Widgets started afresh"); at != std::string::npos;
             at = text.find("Widgets started afresh", at + 1))
            ++count;
        return count;
    };
    ASSERT_TRUE(waitFor([&] { return tellings() == 1; }, kEventWait)) << log() << notified();
    EXPECT_NE(notified().find(kept), std::string::npos) << notified();
    EXPECT_TRUE(std::filesystem::exists(kept));
    EXPECT_TRUE(testsupport::stillAfter(std::chrono::seconds(1), [&] { return tellings() == 1; })) << notified();
    EXPECT_EQ(stub.quit(), 0) << log();
}

}  // namespace
}  // namespace talvor
