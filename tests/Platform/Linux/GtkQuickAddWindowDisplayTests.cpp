/*
 * Shows the quick-add panel from hand-built views and judges it by its widgets, its measured size
 * and the pixels on the X window. A shared helper sets the content, places and presents the panel,
 * then waits through mapping, layout and drawing, so that measurements and screenshots are taken
 * from a settled window. The first test follows one panel from an empty search to a typed one,
 * while the second gives each of its oversized views a panel of its own.
 */
#include "Platform/Linux/GtkQuickAddWindow.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/desktop/GLibLoop.h"
#include "tests/support/desktop/Screenshot.h"
#include "tests/support/desktop/WaitFor.h"
#include "tests/support/desktop/WidgetTree.h"
#include "tests/support/fixtures/TestPaths.h"

// The quick-add panel's window on the test's display.
namespace talvor {
namespace {

using namespace std::chrono_literals;

// Built during static initialization, before main runs, so resourcesDir() has to work that early.
const std::filesystem::path kStyleSheet = std::filesystem::path(testsupport::resourcesDir()) / "quick-add.css";

// The window shown with `view`, laid out, drawn and at rest; whether it came to be.
bool shown(GtkQuickAddWindow& panel, const QuickAddView& view) {
    panel.setContent(view);
    panel.moveTo(100, 100);
    panel.present();
    // The window pointer is tested first because the mapped check needs a real widget; the steps
    // below rely on both.
    if (!testsupport::iterateUntil([&] { return panel.window() && gtk_widget_get_mapped(panel.window()); },
                                   testsupport::kEventWait))
        return false;
    // GTK reports a width of 1 for a widget it has not laid out yet, so anything above that means
    // the layout has run.
    testsupport::iterateUntil([&] { return gtk_widget_get_allocated_width(panel.window()) > 1; },
                              testsupport::kEventWait);
    if (!testsupport::waitUntilDrawn(testsupport::xWindowOf(panel.window()), testsupport::kEventWait)) return false;
    testsupport::settleForScreenshot(300ms, testsupport::loopMoment);
    return true;
}

// Packs the colour as 0xRRGGBB and drops its alpha. Adding a half rounds to the nearest step: 0x1a
// / 255.0 times 255 may land a hair under 26, which plain truncation would turn into 25, while
// 26.5 gives 26.
std::uint32_t rgb(const Color& colour) {
    const auto channel = [](double value) { return std::uint32_t(value * 255 + 0.5); };
    return channel(colour.red) << 16 | channel(colour.green) << 8 | channel(colour.blue);
}

// The picker of three classes: each row's bar in its class's colour (the secondary colour
// without one), and "Search your assignments" in the empty field that has the keyboard, where
// GTK's own placeholder hides.
TEST(GtkQuickAddWindow, ThePickerDrawsEachRowsClassBarAndItsPlaceholder) {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    // Whole steps of 255, which the drawing keeps exactly.
    const Color chemistry{0x1a / 255.0, 0x73 / 255.0, 0xcc / 255.0, 1},
        history{0x26 / 255.0, 0xa6 / 255.0, 0x33 / 255.0, 1}, art{0xf2 / 255.0, 0x80 / 255.0, 0x0d / 255.0, 1};
    QuickAddView view;
    view.header = QuickAddView::Header{"doc.richtext", "notes.pdf", {"notes.pdf"}, true, std::nullopt};
    view.existing = true;
    view.rows = {{"a1", "Lab report", "Chemistry", chemistry, "Today"},
                 {"a2", "Essay draft", "History", history, "Tomorrow"},
                 {"a3", "Portfolio", "Art", art, "Fri, Mar 8"},
                 {"a4", "Reading", std::nullopt, std::nullopt, ""}};
    GtkQuickAddWindow panel(kStyleSheet);
    ASSERT_TRUE(shown(panel, view));
    const unsigned long window = testsupport::xWindowOf(panel.window());
    EXPECT_TRUE(testsupport::saveScreenshot(window, "quick-add-picker"));
    // The floor is 66 pixels of each class's colour, counted over the whole window. The fourth row
    // has no colour of its own and is not counted.
    for (const Color& colour : {chemistry, history, art})
        EXPECT_GE(testsupport::pixelsOf(window, rgb(colour)), 3u * 22) << std::hex << rgb(colour);

    GtkWidget* search = testsupport::findWidget(panel.window(), [](GtkWidget* w) { return GTK_IS_SEARCH_ENTRY(w); });
    ASSERT_TRUE(search);
    // The focus has to arrive before the placeholder is looked for, or the test would pass on a
    // field that is merely empty.
    ASSERT_TRUE(testsupport::iterateUntil([&] { return gtk_widget_has_focus(search); }, testsupport::kEventWait));
    GtkWidget* placeholder = testsupport::findWidget(panel.window(), [](GtkWidget* w) {
        return GTK_IS_LABEL(w) && std::string(gtk_label_get_text(GTK_LABEL(w))) == "Search your assignments";
    });
    ASSERT_TRUE(placeholder) << "no placeholder over the focused field";
    // Being in the widget tree is not enough: drawable means both visible and mapped.
    EXPECT_TRUE(gtk_widget_is_drawable(placeholder));
    // Drawn where the field's text goes: grey letters on the field's ground.
    int x = 0, y = 0;
    ASSERT_TRUE(gtk_widget_translate_coordinates(placeholder, panel.window(), 0, 0, &x, &y));
    GdkRectangle text{};
    gtk_entry_get_text_area(GTK_ENTRY(search), &text);
    int searchX = 0, searchY = 0;
    gtk_widget_translate_coordinates(search, panel.window(), 0, 0, &searchX, &searchY);
    // Both sides are in the window's coordinates, with one pixel of slack: a search field at 20
    // whose text area starts at 30 needs the label at 49 or beyond.
    EXPECT_GE(x, searchX + text.x - 1);
    const auto rows = testsupport::pixelRows(window);
    int letters = 0;
    for (int row = y; row < y + gtk_widget_get_allocated_height(placeholder) && row < int(rows.size()); ++row)
        for (int column = x; column < x + gtk_widget_get_allocated_width(placeholder); ++column) {
            const std::uint32_t pixel = rows[row].at(column);
            // Adds 1 when all three channels are under 0xb0, so 0x808080 counts, but white does
            // not, nor does 0x1a73cc with its blue of 0xcc. The red is shifted without a mask, so
            // the pixel's top byte must be zero.
            letters += (pixel >> 16) < 0xb0 && ((pixel >> 8) & 0xff) < 0xb0 && (pixel & 0xff) < 0xb0;
        }
    EXPECT_GT(letters, 40);

    // Typing takes it away.
    view.search = "Lab";
    // The test trims the rows itself, leaving "Lab report", to match the search.
    view.rows.resize(1);
    // The same panel is shown again, so the label has to leave a window that already had it.
    ASSERT_TRUE(shown(panel, view));
    EXPECT_FALSE(testsupport::findWidget(panel.window(), [](GtkWidget* w) {
        return GTK_IS_LABEL(w) && std::string(gtk_label_get_text(GTK_LABEL(w))) == "Search your assignments";
    }));
}

// A file of a 5,000-character path, a text as long, a chip or a picker's row as long: each
// ellipsizes, and the panel stays 560 points wide.
TEST(GtkQuickAddWindow, ALongPathOrTextKeepsThePanelsWidth) {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    std::string path = "/home/student";
    while (path.size() < 5'000) path += "/folder-with-a-long-name";
    // The loop adds 24 characters at a time to the first 13 and stops after 208 turns at 5,005;
    // this name makes it 5,015.
    path += "/notes.pdf";
    // One unbroken run of letters offers no space to wrap at.
    const std::string text(5'000, 'w');
    QuickAddView entry;
    entry.header = QuickAddView::Header{"doc.richtext", path, {path}, true, path};
    entry.text = text;
    entry.readback =
        QuickAddView::Readback{text, QuickAddView::ClassMenu{text, "  guessed", {}}, {{"calendar", text, text}}};
    QuickAddView status = entry;
    // Without the readback, the long failure message stands on its own under the same long header.
    status.readback.reset();
    status.status = QuickAddView::Status{QuickAddView::Status::Kind::failure, path, "exclamationmark.triangle.fill"};
    // Copied from the entry, so the picker keeps its long header, text and readback, and adds the
    // long search, row and status.
    QuickAddView picker = entry;
    picker.existing = true;
    picker.search = text;
    picker.rows = {{"a1", text, text, std::nullopt, text}};
    picker.status = status.status;
    const std::pair<const char*, QuickAddView> views[] = {{"readback", entry}, {"status", status}, {"picker", picker}};
    for (const auto& [name, view] : views) {
        SCOPED_TRACE(name);
        // A new panel for each view, so no width carries over from the one before.
        GtkQuickAddWindow panel(kStyleSheet);
        ASSERT_TRUE(shown(panel, view));
        // The widget's allocation and the size of the GDK window beneath it are separate figures,
        // and a panel that grew could show it in either.
        EXPECT_EQ(gtk_widget_get_allocated_width(panel.window()), 560);
        EXPECT_EQ(gdk_window_get_width(gtk_widget_get_window(panel.window())), 560);
        EXPECT_TRUE(
            testsupport::saveScreenshot(testsupport::xWindowOf(panel.window()), std::string("quick-add-long-") + name));
    }
}

}  // namespace
}  // namespace talvor
