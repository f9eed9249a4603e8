#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "Platform/Linux/GtkHUDPanel.h"
#include "Platform/Linux/GtkQuickAddWindow.h"
#include "Platform/Linux/GtkWindows.h"
#include "Platform/Linux/PanelLook.h"
#include "tests/support/desktop/DarkPortal.h"
#include "tests/support/desktop/GLibLoop.h"
#include "tests/support/desktop/Screenshot.h"
#include "tests/support/desktop/WaitFor.h"
#include "tests/support/fixtures/ChildProcess.h"
#include "tests/support/fixtures/TemporaryFolder.h"
#include "tests/support/fixtures/TestData.h"
#include "tests/support/fixtures/TestPaths.h"

// How the floating panels look on the desktop of the test: its theme and its compositor.
namespace talvor {
namespace {

using namespace std::chrono_literals;

const std::filesystem::path kResources(testsupport::resourcesDir());

// The top-left and top-right pixels of a window's first row.
std::vector<std::uint32_t> topCorners(GtkWidget* window) {
    const std::vector<std::uint32_t> row = testsupport::pixelRow(testsupport::xWindowOf(window), 0);
    if (row.empty()) return {};
    return {row.front(), row.back()};
}

// A window's edge as a display without a compositor shows it: its outermost rows and columns
// (none where they differ), and a pixel just inside.
struct Edge {
    std::optional<std::uint32_t> edge;
    std::uint32_t inside = 0;
};
Edge edgeOf(GtkWidget* window) {
    const unsigned long id = testsupport::xWindowOf(window);
    const int height = gtk_widget_get_allocated_height(window);
    std::vector<std::uint32_t> seen;
    for (const int y : {0, height - 1})
        for (const std::uint32_t pixel : testsupport::pixelRow(id, y)) seen.push_back(pixel);
    const std::vector<std::uint32_t> middle = testsupport::pixelRow(id, height / 2);
    if (seen.empty() || middle.size() < 3) return {};
    seen.push_back(middle.front());
    seen.push_back(middle.back());
    Edge edge;
    if (std::all_of(seen.begin(), seen.end(), [&](std::uint32_t pixel) { return pixel == seen.front(); }))
        edge.edge = seen.front();
    edge.inside = testsupport::pixelRow(id, 1).at(1);
    return edge;
}

// The theme's colour for borders, which the panels' edge wears, as 0xRRGGBB.
std::uint32_t bordersColour(GtkWidget* window) {
    GdkRGBA colour{};
    EXPECT_TRUE(gtk_style_context_lookup_color(gtk_widget_get_style_context(window), "borders", &colour));
    const auto channel = [](double value) { return std::uint32_t(std::lround(value * 255)); };
    return channel(colour.red) << 16 | channel(colour.green) << 8 | channel(colour.blue);
}

// Whether the window's top corners come to be drawn, neither see-through (black): the corners
// the wait read are the ones judged.
::testing::AssertionResult cornersDrawn(GtkWidget* window) {
    std::vector<std::uint32_t> corners;
    testsupport::iterateUntil(
        [&] {
            corners = topCorners(window);
            return corners.size() == 2 && corners[0] != 0 && corners[1] != 0;
        },
        testsupport::kEventWait);
    if (corners.size() == 2 && corners[0] != 0 && corners[1] != 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << corners.size() << " corners, " << (corners.empty() ? 0u : corners.front())
                                         << " first";
}

// The rounded panels on a display without a compositor (the virtual one): a see-through
// corner would show black there, so they are drawn square, with a one-pixel edge in the theme's
// colour for borders all round that sets them off from a page of their own grey.
TEST(PanelLook, RoundedPanelsAreSquareWithoutACompositor) {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    ASSERT_FALSE(gdk_screen_is_composited(gdk_screen_get_default()));

    GtkHUDPanel hud{kResources / "timer-display.css"};
    TimerHUDView view;
    view.icon = "play.fill";
    view.title = "Session started";
    view.detail = "25:00";
    const HUDPanel::Size size = hud.setContent(view);
    hud.setFrame({200, 200, size.width, size.height});
    hud.setAlpha(1);
    hud.orderFront();
    ASSERT_TRUE(testsupport::waitUntilDrawn(testsupport::xWindowOf(hud.window()), testsupport::kEventWait));
    EXPECT_TRUE(cornersDrawn(hud.window()));
    EXPECT_TRUE(testsupport::saveScreenshot(testsupport::xWindowOf(hud.window()), "hud-no-compositor"));

    GtkQuickAddWindow quickAdd{kResources / "quick-add.css"};
    quickAdd.setContent(QuickAddView{});
    quickAdd.moveTo(200, 400);
    quickAdd.present();
    ASSERT_TRUE(testsupport::waitUntilDrawn(testsupport::xWindowOf(quickAdd.window()), testsupport::kEventWait));
    EXPECT_TRUE(cornersDrawn(quickAdd.window()));
    EXPECT_TRUE(testsupport::saveScreenshot(testsupport::xWindowOf(quickAdd.window()), "quick-add-no-compositor"));
    for (GtkWidget* panel : {hud.window(), quickAdd.window()}) {
        const Edge edge = edgeOf(panel);
        ASSERT_TRUE(edge.edge) << "not one colour all round";
        EXPECT_EQ(*edge.edge, bordersColour(panel)) << std::hex << *edge.edge;
        EXPECT_NE(*edge.edge, edge.inside) << std::hex << edge.inside;
    }
}

// The panels (the floating timer, the hot keys' display, the top bar's panel) follow a dark
// theme whatever it is called: GTK's own inverse high-contrast theme has no "-dark" in its name.
TEST(PanelLook, ADarkThemeIsDarkWhateverItsName) {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    GtkSettings* settings = gtk_settings_get_default();
    gchar* was = nullptr;
    gboolean preferred = FALSE;
    g_object_get(settings, "gtk-theme-name", &was, "gtk-application-prefer-dark-theme", &preferred, nullptr);
    g_object_set(settings, "gtk-application-prefer-dark-theme", FALSE, nullptr);
    struct Case {
        const char* theme;
        bool dark;
    };
    for (const Case& c : {Case{"Adwaita", false}, Case{"HighContrastInverse", true}}) {
        g_object_set(settings, "gtk-theme-name", c.theme, nullptr);
        EXPECT_EQ(panelLook::isDark(), c.dark) << c.theme;
    }
    g_object_set(settings, "gtk-theme-name", was, "gtk-application-prefer-dark-theme", preferred, nullptr);
    g_free(was);
}

// GNOME's and KDE's dark style reaches GTK 3 programs only through the desktop portal's colour
// scheme (a python3-dbusmock stand-in here): a page on the "system" theme makes the program, its
// panels and its web view dark with it.
TEST(PanelLook, TheDesktopPortalsDarkStyleIsFollowed) {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    testsupport::TemporaryFolder folder;
    const testsupport::DarkPortal portal(folder.path());
    ASSERT_TRUE(portal.ready()) << portal.log();
    GtkSettings* settings = gtk_settings_get_default();
    g_object_set(settings, "gtk-application-prefer-dark-theme", FALSE, nullptr);
    {
        GtkWindows windows(nullptr, kResources / "main-window.css");
        windows.setAppearance(std::nullopt);
        EXPECT_TRUE(windows.desktopDark());
        EXPECT_TRUE(panelLook::isDark());
        // The hot keys' display as the timer shows it now.
        GtkHUDPanel hud{kResources / "timer-display.css"};
        TimerHUDView view;
        view.icon = "pause.fill";
        view.title = "Paused";
        view.detail = "12:29 left";
        view.dark = hud.isDark();
        const HUDPanel::Size size = hud.setContent(view);
        hud.setFrame({200, 200, size.width, size.height});
        hud.setAlpha(1);
        hud.orderFront();
        EXPECT_TRUE(testsupport::waitUntilDrawn(testsupport::xWindowOf(hud.window()), testsupport::kEventWait));
        // A dark material: the row the wait read is the one judged.
        std::vector<std::uint32_t> row;
        testsupport::iterateUntil(
            [&] {
                row = testsupport::pixelRow(testsupport::xWindowOf(hud.window()), 1);
                return !row.empty() && (row.front() & 0xff) < 0x80;
            },
            testsupport::kEventWait);
        EXPECT_TRUE(testsupport::saveScreenshot(testsupport::xWindowOf(hud.window()), "hud-dark-style"));
        ASSERT_FALSE(row.empty());
        EXPECT_LT(row.front() & 0xff, 0x80u) << std::hex << row.front();
        // The page's own "light" still wins.
        windows.setAppearance(false);
        EXPECT_FALSE(panelLook::isDark());
    }
    g_object_set(settings, "gtk-application-prefer-dark-theme", FALSE, nullptr);
}

// The desktop's dark style changed while the program runs is followed at once, through the
// portal's SettingChanged signal; the page's forced theme still wins over it.
TEST(PanelLook, TheDesktopPortalsDarkStyleIsFollowedAsItChanges) {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    testsupport::TemporaryFolder folder;
    const testsupport::DarkPortal portal(folder.path(), 0);
    ASSERT_TRUE(portal.ready()) << portal.log();
    const std::string call = testsupport::DarkPortal::kMock;
    const auto scheme = [&](int value) {
        return testsupport::runCommand(call +
                                       "EmitSignal org.freedesktop.portal.Settings SettingChanged ssv "
                                       "\"[<'org.freedesktop.appearance'>, <'color-scheme'>, <<uint32 " +
                                       std::to_string(value) + ">>]\" 2>&1")
            .value_or("");
    };
    GtkSettings* settings = gtk_settings_get_default();
    g_object_set(settings, "gtk-application-prefer-dark-theme", FALSE, nullptr);
    {
        GtkWindows windows(nullptr, kResources / "main-window.css");
        int changes = 0;
        windows.setDesktopAppearanceObserver([&] { ++changes; });
        EXPECT_FALSE(windows.desktopDark());
        EXPECT_EQ(scheme(1), "()\n");
        testsupport::iterateUntil([&] { return changes == 1; }, testsupport::kEventWait);
        EXPECT_EQ(changes, 1);
        EXPECT_TRUE(windows.desktopDark());
        EXPECT_TRUE(panelLook::isDark());
        // Another key of the portal's changes nothing here.
        testsupport::runCommand(call +
                                "EmitSignal org.freedesktop.portal.Settings SettingChanged ssv "
                                "\"[<'org.freedesktop.appearance'>, <'accent-color'>, <<uint32 0>>]\"");
        windows.setAppearance(false);  // the page's "light"
        EXPECT_EQ(scheme(0), "()\n");
        testsupport::iterateUntil([&] { return changes == 2; }, testsupport::kEventWait);
        EXPECT_EQ(changes, 2);
        EXPECT_FALSE(windows.desktopDark());
        EXPECT_EQ(scheme(1), "()\n");
        testsupport::iterateUntil([&] { return changes == 3; }, testsupport::kEventWait);
        EXPECT_TRUE(windows.desktopDark());
        EXPECT_FALSE(panelLook::isDark());  // still forced light
        windows.setAppearance(std::nullopt);
        EXPECT_TRUE(panelLook::isDark());
    }
    g_object_set(settings, "gtk-application-prefer-dark-theme", FALSE, nullptr);
}

}  // namespace
}  // namespace talvor
