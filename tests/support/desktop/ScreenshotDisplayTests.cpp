#include <X11/Xlib.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include "tests/support/desktop/Screenshot.h"

namespace {

// Another program's window that goes while the test holds its id: GDK still knows it from the
// first reading, so the second asks the server about a window that is no more.
TEST(Screenshot, AnotherProgramsWindowGoneBeforeItsReadingReadsAsNone) {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    Display* other = XOpenDisplay(nullptr);
    ASSERT_TRUE(other);
    const Window window = XCreateSimpleWindow(other, DefaultRootWindow(other), 0, 0, 120, 80, 0, 0, 0x336699);
    XMapWindow(other, window);
    XSync(other, False);
    EXPECT_FALSE(testsupport::pixelRow(window, 10).empty());
    XDestroyWindow(other, window);
    XSync(other, False);
    EXPECT_TRUE(testsupport::pixelRow(window, 10).empty());
    EXPECT_FALSE(testsupport::saveScreenshot(window, "screenshot-window-gone"));
    XCloseDisplay(other);
}

}  // namespace
