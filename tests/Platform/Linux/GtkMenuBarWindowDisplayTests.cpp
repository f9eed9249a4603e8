#include "Platform/Linux/GtkMenuBarWindow.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Linux/WorkArea.h"
#include "tests/support/desktop/GLibLoop.h"
#include "tests/support/desktop/Screenshot.h"
#include "tests/support/desktop/WaitFor.h"
#include "tests/support/desktop/WidgetTree.h"
#include "tests/support/fixtures/TestData.h"
#include "tests/support/fixtures/TestPaths.h"

// The menu-bar panel's window on the test's display.
namespace talvor {
namespace {

using namespace std::chrono_literals;

std::filesystem::path iconFolder() {
    return std::filesystem::path(testsupport::fixturesDir()).parent_path().parent_path() / "App" / "Resources" /
           "icons";
}

// The panel before a start: the pickers, the length row with 25 minutes chosen, and Start.
MenuBarPanelView ready() {
    MenuBarPanelView view;
    view.indigo = {0.31, 0.27, 0.9, 1};
    MenuBarPanelView::Timer timer;
    timer.tint = view.indigo;
    timer.dial.time = "25:00";
    timer.classPicker = MenuBarPanelView::Picker{"No class", std::nullopt, true, false, {"", "No class"}, {}, "", ""};
    timer.assignmentPicker =
        MenuBarPanelView::Picker{"No assignment", std::nullopt, false, true, {"", "No assignment"}, {}, "", ""};
    timer.lengths = {
        {"25", "25m", "Pomodoro", true}, {"50", "50m", "Deep work", false}, {"custom", "Custom", "", false}};
    timer.buttons = {{"Start", "", "Start the timer", true, true, false}};
    view.timer = timer;
    MenuBarPanelView::UpNext upNext;
    upNext.count = "1 due";
    upNext.rows = {{"a1", "Lab report", "Chemistry", std::nullopt, "Today", false, false}};
    view.upNext = upNext;
    return view;
}

// The X window's height as the display has it.
int xHeight(GtkWidget* window) {
    return gdk_window_get_height(gtk_widget_get_window(window));
}

// A row of the panel's drawing, each pixel as 0xRRGGBB.
std::vector<std::uint32_t> rowAt(GtkWidget* window, int y) {
    return testsupport::pixelRow(testsupport::xWindowOf(window), y);
}

// The first widget of `type` under `widget`, depth first; none when there is none.
GtkWidget* findOfType(GtkWidget* widget, GType type) {
    return testsupport::findWidget(widget, [type](GtkWidget* w) { return G_TYPE_CHECK_INSTANCE_TYPE(w, type); });
}

// The darkest channel of the pixels of `widget` as the window shows them: letters and symbols
// drawn darker stand out.
int darkest(GtkWidget* window, GtkWidget* widget) {
    int x = 0, y = 0;
    if (!gtk_widget_translate_coordinates(widget, window, 0, 0, &x, &y)) return 0x100;
    const auto rows = testsupport::pixelRows(testsupport::xWindowOf(window));
    int least = 0x100;
    for (int row = std::max(0, y); row < y + gtk_widget_get_allocated_height(widget) && row < int(rows.size()); ++row)
        for (int column = std::max(0, x);
             column < x + gtk_widget_get_allocated_width(widget) && column < int(rows[row].size()); ++column)
            for (const int shift : {16, 8, 0}) least = std::min(least, int((rows[row][column] >> shift) & 0xff));
    return least;
}

// The widgets under `widget` that wear the style class `name`, depth first.
void withClass(GtkWidget* widget, const char* name, std::vector<GtkWidget*>& found) {
    testsupport::eachWidget(
        widget, [name](GtkWidget* w) { return gtk_style_context_has_class(gtk_widget_get_style_context(w), name); },
        [&](GtkWidget* w) { found.push_back(w); });
}

// The tick under the pointer turns from the secondary colour to the primary one; a row drawn
// halfway through its fade is drawn faint, its tick halfway between the circle and the check.
TEST(GtkMenuBarWindow, AHoveredTickTurnsPrimaryAndAFadingRowIsFaint) {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    GtkMenuBarWindow panel(iconFolder(), std::filesystem::path(testsupport::resourcesDir()) / "menubar-panel.css");
    MenuBarPanelView view = ready();
    view.upNext->rows = {{"a1", "Lab report", "Chemistry", std::nullopt, "Today", false, false},
                         {"a2", "Essay draft", "History", std::nullopt, "Tomorrow", false, true}};
    view.fades.rows = {{"a1", 1, 0}, {"a2", 1, 0}};
    panel.setContent(view);
    panel.show();
    ASSERT_TRUE(testsupport::iterateUntil([&] { return panel.window() && gtk_widget_get_mapped(panel.window()); },
                                          testsupport::kEventWait));
    GtkWidget* column = gtk_bin_get_child(GTK_BIN(panel.window()));
    testsupport::iterateUntil([&] { return gtk_widget_get_opacity(column) == 1; }, testsupport::kEventWait);
    ASSERT_TRUE(testsupport::waitUntilDrawn(testsupport::xWindowOf(panel.window()), testsupport::kEventWait));
    testsupport::settleForScreenshot(300ms, testsupport::loopMoment);
    std::vector<GtkWidget*> ticks, rows;
    withClass(panel.window(), "panel-tick", ticks);
    withClass(panel.window(), "panel-due-row", rows);
    ASSERT_EQ(ticks.size(), 2u);
    ASSERT_EQ(rows.size(), 2u);

    // The pointer goes back where it was: a panel of a later test, made where it rests, would
    // lose the keyboard to the window under it and close. Meanwhile it starts over the panel's
    // dial, off the rows (an earlier test may have left it where a tick now is), and stays on the
    // panel, which would close were the keyboard to follow it elsewhere.
    const std::string before = testsupport::runCommand("xdotool getmouselocation").value_or("");
    struct Restore {
        std::string at;
        ~Restore() {
            const auto x = at.find("x:"), y = at.find(" y:");
            if (x != std::string::npos && y != std::string::npos)
                testsupport::runCommand("xdotool mousemove " + at.substr(x + 2, y - x - 2) + " " +
                                        at.substr(y + 3, at.find(' ', y + 3) - y - 3));
        }
    } restore{before};
    const std::string window = std::to_string(testsupport::xWindowOf(panel.window()));
    testsupport::runCommand("xdotool mousemove --window " + window + " 150 4");
    testsupport::settleForScreenshot(300ms, testsupport::loopMoment);
    const int still = darkest(panel.window(), ticks[0]);
    int x = 0, y = 0;
    ASSERT_TRUE(gtk_widget_translate_coordinates(ticks[0], panel.window(), gtk_widget_get_allocated_width(ticks[0]) / 2,
                                                 gtk_widget_get_allocated_height(ticks[0]) / 2, &x, &y));
    testsupport::runCommand("xdotool mousemove --window " + window + " " + std::to_string(x) + " " + std::to_string(y));
    EXPECT_TRUE(testsupport::iterateUntil([&] { return darkest(panel.window(), ticks[0]) + 0x18 < still; },
                                          testsupport::kEventWait))
        << std::hex << still << " " << darkest(panel.window(), ticks[0]) << " shown "
        << gtk_widget_get_visible(panel.window()) << " at " << x << "," << y << " pointer "
        << testsupport::runCommand("xdotool getmouselocation").value_or("");
    EXPECT_TRUE(
        testsupport::saveScreenshot(testsupport::xWindowOf(panel.window()), "menubar-panel-up-next-tick-hover"));
    testsupport::runCommand("xdotool mousemove --window " + window + " 150 4");
    EXPECT_TRUE(
        testsupport::iterateUntil([&] { return darkest(panel.window(), ticks[0]) == still; }, testsupport::kEventWait));

    // The first row halfway through its fade: its title fainter than the second row's.
    panel.setFades({{{"a1", 0.5, 0.5}, {"a2", 1, 0}}, 1});
    const int whole = darkest(panel.window(), rows[1]);
    EXPECT_TRUE(testsupport::iterateUntil([&] { return darkest(panel.window(), rows[0]) > whole + 0x30; },
                                          testsupport::kEventWait))
        << std::hex << whole << " " << darkest(panel.window(), rows[0]);
    EXPECT_TRUE(testsupport::saveScreenshot(testsupport::xWindowOf(panel.window()), "menubar-panel-up-next-mid-fade"));
}

// Up Next has no upper limit: rows past what the screen holds scroll within the panel, which
// stays on the screen, and the last row is there to scroll to.
TEST(GtkMenuBarWindow, UpNextScrollsWithinThePanelPastTheScreensHeight) {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    GtkMenuBarWindow panel(iconFolder(), std::filesystem::path(testsupport::resourcesDir()) / "menubar-panel.css");
    EXPECT_GE(panel.upNextRoom(), 60u);
    MenuBarPanelView view = ready();
    view.upNext->rows.clear();
    for (int i = 1; i <= 60; ++i)
        view.upNext->rows.push_back(
            {"a" + std::to_string(i), "Reading " + std::to_string(i), "History", std::nullopt, "Friday", false, false});
    panel.setContent(view);
    panel.show();
    ASSERT_TRUE(testsupport::iterateUntil([&] { return panel.window() && gtk_widget_get_mapped(panel.window()); },
                                          testsupport::kEventWait));
    GtkWidget* scroll = findOfType(panel.window(), GTK_TYPE_SCROLLED_WINDOW);
    ASSERT_TRUE(scroll);
    GtkAdjustment* rows = gtk_scrolled_window_get_vadjustment(GTK_SCROLLED_WINDOW(scroll));
    const auto laidOut = [&] {
        return gtk_adjustment_get_page_size(rows) > 0 &&
               gtk_adjustment_get_upper(rows) > gtk_adjustment_get_page_size(rows);
    };
    ASSERT_TRUE(testsupport::iterateUntil(laidOut, testsupport::kEventWait))
        << gtk_adjustment_get_upper(rows) << " " << gtk_adjustment_get_page_size(rows);
    const std::optional<GdkRectangle> screen = primaryWorkArea();
    ASSERT_TRUE(screen);
    EXPECT_LE(xHeight(panel.window()), screen->height);
    // All sixty rows are in the list, the last at its foot.
    GtkWidget* list = gtk_bin_get_child(GTK_BIN(gtk_bin_get_child(GTK_BIN(scroll))));
    GList* lines = gtk_container_get_children(GTK_CONTAINER(list));
    EXPECT_EQ(g_list_length(lines), 60u);
    g_list_free(lines);
    gtk_adjustment_set_value(rows, gtk_adjustment_get_upper(rows));
    EXPECT_TRUE(testsupport::waitUntilDrawn(testsupport::xWindowOf(panel.window()), testsupport::kEventWait));
    testsupport::settleForScreenshot(200ms, testsupport::loopMoment);
    EXPECT_TRUE(testsupport::saveScreenshot(testsupport::xWindowOf(panel.window()), "menubar-panel-up-next-scrolled"));
}

TEST(GtkMenuBarWindow, ALongTitleEllipsizesAndThePanelKeepsItsWidth) {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    const std::filesystem::path resources(testsupport::resourcesDir());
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
    testsupport::iterateUntil([&] { return panel.window() && gtk_widget_get_mapped(panel.window()); },
                              testsupport::kEventWait);
    ASSERT_TRUE(panel.window() && gtk_widget_get_mapped(panel.window()));
    // Laid out, and past the fade (whose ticks a busy machine spaces out).
    testsupport::iterateUntil([&] { return gtk_widget_get_allocated_width(panel.window()) > 1; },
                              testsupport::kEventWait);
    GtkWidget* column = gtk_bin_get_child(GTK_BIN(panel.window()));
    testsupport::iterateUntil([&] { return gtk_widget_get_opacity(column) == 1; }, testsupport::kEventWait);
    EXPECT_EQ(gtk_widget_get_opacity(column), 1);
    EXPECT_TRUE(testsupport::waitUntilDrawn(testsupport::xWindowOf(panel.window()), testsupport::kEventWait));
    testsupport::settleForScreenshot(200ms, testsupport::loopMoment);
    EXPECT_EQ(gtk_widget_get_allocated_width(panel.window()), 300);
    EXPECT_TRUE(testsupport::saveScreenshot(testsupport::xWindowOf(panel.window()), "menubar-panel-long-title"));
}

// Start takes the pickers and the length row away: without a window manager the panel's window
// shrinks to what it now holds, though the dial's tick asks for the same size again at once.
TEST(GtkMenuBarWindow, ThePanelShrinksToItsContentAfterAStart) {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    GtkMenuBarWindow panel(iconFolder(), std::filesystem::path(testsupport::resourcesDir()) / "menubar-panel.css");
    panel.setContent(ready());
    panel.show();
    testsupport::iterateUntil([&] { return panel.window() && gtk_widget_get_mapped(panel.window()); },
                              testsupport::kEventWait);
    ASSERT_TRUE(panel.window() && gtk_widget_get_mapped(panel.window()));
    // Its window as high as what it holds.
    int minimum = 0, natural = 0;
    gtk_widget_get_preferred_height_for_width(panel.window(), 300, &minimum, &natural);
    ASSERT_TRUE(testsupport::iterateUntil([&] { return xHeight(panel.window()) == natural; }, testsupport::kEventWait))
        << xHeight(panel.window()) << " " << natural;
    const int before = natural;
    MenuBarPanelView running = ready();
    running.timer->classPicker.reset();
    running.timer->assignmentPicker.reset();
    running.timer->lengths.clear();
    running.timer->dial.time = "24:59";
    running.timer->buttons = {{"Pause", "", "", true, true, false}, {"", "trash", "Discard", false, false, true}};
    panel.setContent(running);
    // The dial's second ticking on as it does after a start.
    running.timer->dial.time = "24:58";
    panel.setContent(running);
    gtk_widget_get_preferred_height_for_width(panel.window(), 300, &minimum, &natural);
    EXPECT_LT(natural, before);
    const auto shrunk = [&] {
        return xHeight(panel.window()) == natural && gtk_widget_get_allocated_height(panel.window()) == natural;
    };
    EXPECT_TRUE(testsupport::iterateUntil(shrunk, testsupport::kEventWait)) << xHeight(panel.window());
    EXPECT_TRUE(testsupport::stillAfter(300ms, shrunk, testsupport::loopMoment)) << xHeight(panel.window());
    EXPECT_TRUE(testsupport::saveScreenshot(testsupport::xWindowOf(panel.window()), "menubar-panel-after-start"));
}

// While the alarm rings, the check and "Session complete" sit inside the dial's ring: in every
// row of the dial, whatever the centre draws lies between the ring's two strokes, clear of them.
TEST(GtkMenuBarWindow, SessionCompleteStaysInsideTheRing) {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    constexpr std::uint32_t kRing = 0x20a040;  // no other part of this panel wears it
    MenuBarPanelView view;
    view.indigo = {0.31, 0.27, 0.9, 1};
    MenuBarPanelView::Timer timer;
    timer.tint = {0x20 / 255.0, 0xa0 / 255.0, 0x40 / 255.0, 1};
    timer.dial.complete = true;
    timer.dial.trackOpacity = 1;
    timer.buttons = {{"Stop", "", "Stop the alarm", true, true, false}};
    view.timer = timer;
    GtkMenuBarWindow panel(iconFolder(), std::filesystem::path(testsupport::resourcesDir()) / "menubar-panel.css");
    panel.setContent(view);
    panel.show();
    testsupport::iterateUntil([&] { return panel.window() && gtk_widget_get_mapped(panel.window()); },
                              testsupport::kEventWait);
    ASSERT_TRUE(panel.window() && gtk_widget_get_mapped(panel.window()));
    GtkWidget* column = gtk_bin_get_child(GTK_BIN(panel.window()));
    testsupport::iterateUntil([&] { return gtk_widget_get_opacity(column) == 1; }, testsupport::kEventWait);
    testsupport::settleForScreenshot(300ms, testsupport::loopMoment);
    EXPECT_TRUE(testsupport::saveScreenshot(testsupport::xWindowOf(panel.window()), "menubar-panel-complete"));
    // The words are dark grey, which neither the green ring nor its blending into the light
    // ground makes.
    const auto text = [](std::uint32_t pixel) {
        const int red = int(pixel >> 16), green = int((pixel >> 8) & 0xff), blue = int(pixel & 0xff);
        return red < 0x90 && green < 0x90 && blue < 0x90 && std::abs(red - green) < 0x20;
    };
    int ringRows = 0, centreRows = 0;
    // The dial: the rows from its top down to the first without the ring (the button below is
    // filled with the tint too).
    for (int y = 0; y < xHeight(panel.window()); ++y) {
        const std::vector<std::uint32_t> row = rowAt(panel.window(), y);
        const auto first = std::find(row.begin(), row.end(), kRing);
        if (first == row.end()) {
            if (ringRows > 0) break;
            continue;
        }
        ++ringRows;
        const auto last = std::find(row.rbegin(), row.rend(), kRing).base() - 1;
        // Between the strokes: from the end of the left one to the start of the right one.
        auto inner = first;
        while (inner != last && *inner == kRing) ++inner;
        auto innerEnd = last;
        while (innerEnd != inner && *innerEnd == kRing) --innerEnd;
        bool words = false;
        for (auto at = row.begin(); at != row.end(); ++at) {
            if (!text(*at)) continue;
            words = true;
            EXPECT_TRUE(at >= inner + 2 && at <= innerEnd - 2)
                << "row " << y << ": the words at " << (at - row.begin()) << ", the ring inside from "
                << (inner - row.begin()) << " to " << (innerEnd - row.begin());
        }
        centreRows += words;
    }
    EXPECT_GT(ringRows, 100);   // the dial, 148 high
    EXPECT_GT(centreRows, 20);  // two lines of words
}

// In the dark theme the chosen length's pill is a light tint on the dark panel, not the light
// theme's white.
TEST(GtkMenuBarWindow, TheChosenLengthIsAPillOfTheDarkTheme) {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    GtkSettings* settings = gtk_settings_get_default();
    gboolean was = FALSE;
    g_object_get(settings, "gtk-application-prefer-dark-theme", &was, nullptr);
    g_object_set(settings, "gtk-application-prefer-dark-theme", TRUE, nullptr);
    {
        GtkMenuBarWindow panel(iconFolder(), std::filesystem::path(testsupport::resourcesDir()) / "menubar-panel.css");
        EXPECT_TRUE(panel.appearance().dark);
        panel.setContent(ready());
        panel.show();
        testsupport::iterateUntil([&] { return panel.window() && gtk_widget_get_mapped(panel.window()); },
                                  testsupport::kEventWait);
        ASSERT_TRUE(panel.window() && gtk_widget_get_mapped(panel.window()));
        // Past the fade, drawn, and at rest: the pixels read are the ones shown for good.
        GtkWidget* column = gtk_bin_get_child(GTK_BIN(panel.window()));
        EXPECT_TRUE(
            testsupport::iterateUntil([&] { return gtk_widget_get_opacity(column) == 1; }, testsupport::kEventWait));
        EXPECT_TRUE(testsupport::waitUntilDrawn(testsupport::xWindowOf(panel.window()), testsupport::kEventWait));
        testsupport::settleForScreenshot(500ms, testsupport::loopMoment);
        EXPECT_TRUE(testsupport::saveScreenshot(testsupport::xWindowOf(panel.window()), "menubar-panel-dark"));
        // No light material anywhere, the pill's included: no row holds a run of 40 light
        // pixels (the light theme's panel is one of 300), which no letter makes.
        const auto light = [](std::uint32_t pixel) {
            return (pixel >> 16) > 0xc0 && ((pixel >> 8) & 0xff) > 0xc0 && (pixel & 0xff) > 0xc0;
        };
        int longest = 0;
        for (int y = 0; y < xHeight(panel.window()); y += 6) {  // the pill is 28 high
            int run = 0;
            for (const std::uint32_t pixel : rowAt(panel.window(), y)) {
                run = light(pixel) ? run + 1 : 0;
                longest = std::max(longest, run);
            }
        }
        EXPECT_LT(longest, 40);
    }
    g_object_set(settings, "gtk-application-prefer-dark-theme", was, nullptr);
}

}  // namespace
}  // namespace talvor
