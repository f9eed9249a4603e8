#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <X11/Xlib.h>

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Morvane/Runtime/MainLoop.h"
#include "Platform/Linux/GLibMainLoop.h"
#include "Platform/Linux/LinuxHotKeys.h"
#include "tests/support/desktop/GLibLoop.h"
#include "tests/support/desktop/Screenshot.h"
#include "tests/support/desktop/WaitFor.h"
#include "tests/support/fixtures/TemporaryFolder.h"
#include "tests/support/fixtures/TestData.h"

// The hot keys while the keyboard's map changes, on a real display: keybinder grabs the keys
// again then, and the keys pressed meanwhile must still reach the hot key and the window in front.
namespace talvor {
namespace {

using morvane::MainLoop;

// Whether another program could take the keyboard now: not while this one holds it.
bool othersCanGrabTheKeyboard() {
    Display* other = XOpenDisplay(nullptr);
    if (!other) return false;
    const bool grabbed =
        XGrabKeyboard(other, DefaultRootWindow(other), False, GrabModeAsync, GrabModeAsync, CurrentTime) == GrabSuccess;
    if (grabbed) XUngrabKeyboard(other, CurrentTime);
    XCloseDisplay(other);
    return grabbed;
}

struct DuringTheChange {
    bool pressed = false;
    std::optional<bool> othersCouldGrab;
};

// Keybinder's own handler has run before this one: keys pressed here are queued while the
// keyboard is held, and reach whoever holds their grab, or the focus, once it is let go.
void pressDuringTheChange(GdkKeymap*, gpointer data) {
    auto& during = *static_cast<DuringTheChange*>(data);
    if (std::exchange(during.pressed, true)) return;
    during.othersCouldGrab = othersCanGrabTheKeyboard();
    testsupport::runCommand("xdotool key super+alt+q a");
}

TEST(LinuxHotKeysDisplay, KeysPressedWhileTheKeyboardsMapChangesReachTheHotKeyAndTheFocusedWindow) {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    testsupport::TemporaryFolder folder;
    MainLoop loop{MainLoop::Clock::real};
    GLibMainLoop glib{loop};
    std::vector<std::string> logLines;
    LinuxHotKeys keys{[&](const std::string& line) { logLines.push_back(line); }};
    int released = 0;
    ASSERT_TRUE(keys.bind("quickAdd", {KeyCombination::super | KeyCombination::alt, "Q"}, [&] { ++released; }));
    EXPECT_EQ(logLines, std::vector<std::string>{});

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "Typing stand-in");
    GtkWidget* entry = gtk_entry_new();
    gtk_container_add(GTK_CONTAINER(window), entry);
    gtk_widget_show_all(window);
    ASSERT_TRUE(testsupport::waitUntilDrawn(testsupport::xWindowOf(window), testsupport::kEventWait));
    testsupport::runCommand("xdotool windowfocus --sync " + std::to_string(testsupport::xWindowOf(window)));
    ASSERT_TRUE(testsupport::iterateUntil(
        [&] { return gtk_widget_has_focus(entry) && gtk_window_is_active(GTK_WINDOW(window)); },
        testsupport::kEventWait));

    DuringTheChange during;
    GdkKeymap* keymap = gdk_keymap_get_for_display(gdk_display_get_default());
    const gulong handler = g_signal_connect(keymap, "keys-changed", G_CALLBACK(pressDuringTheChange), &during);
    // The same layout loaded anew: a new map for the server's keyboards all the same.
    EXPECT_EQ(testsupport::runWhileLooping({"setxkbmap", "-layout", "us"}, folder.path() / "setxkbmap.log"), 0)
        << testsupport::readFile(folder.path() / "setxkbmap.log");
    testsupport::iterateUntil([&] { return released > 0 && gtk_entry_get_text(GTK_ENTRY(entry)) == std::string("a"); },
                              testsupport::kEventWait);
    g_signal_handler_disconnect(keymap, handler);

    EXPECT_TRUE(during.pressed);
    EXPECT_EQ(during.othersCouldGrab, false);
    EXPECT_EQ(released, 1);
    EXPECT_EQ(gtk_entry_get_text(GTK_ENTRY(entry)), std::string("a"));
    // Let go once the grabs are back.
    EXPECT_TRUE(othersCanGrabTheKeyboard());
    gtk_widget_destroy(window);
}

}  // namespace
}  // namespace talvor
