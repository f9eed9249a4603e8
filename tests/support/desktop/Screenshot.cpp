/*
 * Reads what X windows show by copying their pixels into a GdkPixbuf, and answers questions about
 * the colours found there or writes the picture to a PNG file. The functions that look at pixels
 * go through capture(), which wraps readWindow() in an X error trap, so a window that cannot be
 * read comes back as a null picture and from there as an empty, zero or missing result. Each call
 * takes a picture of its own and releases it before returning. All of it uses GDK's default
 * display, so GTK has to be initialised first. Closing and finding windows needs no picture.
 */
#include "tests/support/desktop/Screenshot.h"

#include <cairo-xlib.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <cstring>

#include "tests/support/desktop/GLibLoop.h"
#include "tests/support/fixtures/TestData.h"
#include "tests/support/fixtures/TestPaths.h"

namespace testsupport {

namespace {

// The picture returned belongs to the caller, who unreferences it; null stands for a window GDK
// cannot wrap or one without an area. Called with an error trap in place, since the window may
// vanish between any two requests here.
GdkPixbuf* readWindow(GdkDisplay* display, unsigned long window) {
    GdkWindow* foreign = gdk_x11_window_foreign_new_for_display(display, window);
    if (!foreign) return nullptr;
    // GDK keeps one object per foreign window, its size and its surface as first seen: reading
    // through that surface would cut off a window that grew since, and read past the end of one
    // that shrank. A surface of the window's size now, which the server says, reads all of it.
    int width = 0, height = 0;
    gdk_window_get_geometry(foreign, nullptr, nullptr, &width, &height);
    GdkPixbuf* pixels = nullptr;
    if (width > 0 && height > 0) {
        cairo_surface_t* surface =
            cairo_xlib_surface_create(GDK_WINDOW_XDISPLAY(foreign), window,
                                      gdk_x11_visual_get_xvisual(gdk_window_get_visual(foreign)), width, height);
        // The pixels are copied out of the surface, which is why it can be destroyed right after.
        pixels = gdk_pixbuf_get_from_surface(surface, 0, 0, width, height);
        cairo_surface_destroy(surface);
    }
    g_object_unref(foreign);
    return pixels;
}

GdkPixbuf* capture(unsigned long window) {
    GdkDisplay* display = gdk_display_get_default();
    // A window may go between its finding and its reading (its program ends, say); GDK would
    // end the whole test process on the server's error. Such a window reads as none.
    gdk_x11_display_error_trap_push(display);
    GdkPixbuf* pixels = readWindow(display, window);
    // The pop waits for the server's answer to the requests made since the push, so a late error
    // still counts against this picture. It stands first in the condition because the trap must be
    // closed even when nothing was read.
    if (gdk_x11_display_error_trap_pop(display) != 0 && pixels) {
        g_object_unref(pixels);
        pixels = nullptr;
    }
    return pixels;
}

// Compares each pixel with the top left one and stops at the first that differs. Rows may be
// padded, so offsets go by the stride: with 3 channels, 5 pixels a row and a stride of 16, pixel
// (2, 1) starts at byte 1 * 16 + 2 * 3 = 22.
bool hasSeveralColours(GdkPixbuf* pixels) {
    const int channels = gdk_pixbuf_get_n_channels(pixels);
    const int stride = gdk_pixbuf_get_rowstride(pixels);
    const guchar* data = gdk_pixbuf_read_pixels(pixels);
    for (int y = 0; y < gdk_pixbuf_get_height(pixels); ++y) {
        for (int x = 0; x < gdk_pixbuf_get_width(pixels); ++x) {
            if (std::memcmp(data + y * stride + x * channels, data, channels) != 0) return true;
        }
    }
    return false;
}

}  // namespace

bool waitUntilDrawn(unsigned long window, std::chrono::milliseconds limit) {
    bool drawn = false;
    iterateUntil(
        [&] {
            GdkPixbuf* pixels = capture(window);
            drawn = pixels && hasSeveralColours(pixels);
            if (pixels) g_object_unref(pixels);
            return drawn;
        },
        limit);
    return drawn;
}

namespace {

// The caller keeps y within the picture; it is not checked here. Bytes 0x33, 0x66, 0x99 become
// 0x336699, and an alpha channel is left out.
std::vector<std::uint32_t> rowOf(GdkPixbuf* pixels, int y) {
    std::vector<std::uint32_t> row;
    const int channels = gdk_pixbuf_get_n_channels(pixels);
    const guchar* line = gdk_pixbuf_read_pixels(pixels) + y * gdk_pixbuf_get_rowstride(pixels);
    for (int x = 0; x < gdk_pixbuf_get_width(pixels); ++x) {
        const guchar* pixel = line + x * channels;
        row.push_back(std::uint32_t(pixel[0]) << 16 | std::uint32_t(pixel[1]) << 8 | pixel[2]);
    }
    return row;
}

}  // namespace

std::vector<std::uint32_t> pixelRow(unsigned long window, int y) {
    std::vector<std::uint32_t> row;
    GdkPixbuf* pixels = capture(window);
    if (!pixels) return row;
    // A row outside the window gives the same empty result as a window that could not be read.
    if (y >= 0 && y < gdk_pixbuf_get_height(pixels)) row = rowOf(pixels, y);
    g_object_unref(pixels);
    return row;
}

std::vector<std::vector<std::uint32_t>> pixelRows(unsigned long window) {
    std::vector<std::vector<std::uint32_t>> rows;
    GdkPixbuf* pixels = capture(window);
    if (!pixels) return rows;
    // All rows come from one picture and so show the same moment, which repeated calls of
    // pixelRow() would not ensure.
    for (int y = 0; y < gdk_pixbuf_get_height(pixels); ++y) rows.push_back(rowOf(pixels, y));
    g_object_unref(pixels);
    return rows;
}

std::optional<std::pair<int, int>> rowsWith(unsigned long window, std::uint32_t colour, int least) {
    GdkPixbuf* pixels = capture(window);
    if (!pixels) return std::nullopt;
    std::optional<std::pair<int, int>> rows;
    const int channels = gdk_pixbuf_get_n_channels(pixels);
    for (int y = 0; y < gdk_pixbuf_get_height(pixels); ++y) {
        const guchar* line = gdk_pixbuf_read_pixels(pixels) + y * gdk_pixbuf_get_rowstride(pixels);
        int count = 0;
        for (int x = 0; x < gdk_pixbuf_get_width(pixels); ++x) {
            const guchar* pixel = line + x * channels;
            // The parentheses matter, as == binds tighter than |. A match adds one to the count.
            count += (std::uint32_t(pixel[0]) << 16 | std::uint32_t(pixel[1]) << 8 | pixel[2]) == colour;
        }
        if (count < least) continue;
        // The first row that qualifies sets both ends, later ones move only the second. With
        // `least` 3 and counts 0, 4, 1, 5 the result is (1, 3), although row 2 falls short.
        if (!rows) rows.emplace(y, y);
        rows->second = y;
    }
    g_object_unref(pixels);
    return rows;
}

// Zero means either that no pixel has the colour or that the window could not be read.
std::size_t pixelsOf(unsigned long window, std::uint32_t colour) {
    std::size_t count = 0;
    GdkPixbuf* pixels = capture(window);
    if (!pixels) return count;
    const int channels = gdk_pixbuf_get_n_channels(pixels);
    for (int y = 0; y < gdk_pixbuf_get_height(pixels); ++y) {
        const guchar* line = gdk_pixbuf_read_pixels(pixels) + y * gdk_pixbuf_get_rowstride(pixels);
        for (int x = 0; x < gdk_pixbuf_get_width(pixels); ++x) {
            const guchar* pixel = line + x * channels;
            count += (std::uint32_t(pixel[0]) << 16 | std::uint32_t(pixel[1]) << 8 | pixel[2]) == colour;
        }
    }
    g_object_unref(pixels);
    return count;
}

std::optional<std::pair<int, int>> firstPixelOf(unsigned long window, std::uint32_t colour) {
    std::optional<std::pair<int, int>> found;
    GdkPixbuf* pixels = capture(window);
    if (!pixels) return found;
    const int channels = gdk_pixbuf_get_n_channels(pixels);
    // Both loops stop once a pixel is found, so the topmost row wins over the leftmost column:
    // matches at (50, 2) and (3, 7) give (50, 2).
    for (int y = 0; y < gdk_pixbuf_get_height(pixels) && !found; ++y) {
        const guchar* line = gdk_pixbuf_read_pixels(pixels) + y * gdk_pixbuf_get_rowstride(pixels);
        for (int x = 0; x < gdk_pixbuf_get_width(pixels) && !found; ++x) {
            const guchar* pixel = line + x * channels;
            if ((std::uint32_t(pixel[0]) << 16 | std::uint32_t(pixel[1]) << 8 | pixel[2]) == colour) found = {x, y};
        }
    }
    g_object_unref(pixels);
    return found;
}

void closeWindow(unsigned long window) {
    Display* display = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server delivers the message to the client that created the
    // window. That client decides what to do, so the window may still be there on return.
    XSendEvent(display, window, False, NoEventMask, &event);
    // Without the flush the message could sit in Xlib's buffer while the test waits for the window
    // to go.
    XFlush(display);
}

std::optional<std::filesystem::path> saveScreenshot(unsigned long window, const std::string& name) {
    GdkPixbuf* pixels = capture(window);
    if (!pixels) return std::nullopt;
    const std::filesystem::path folder = screenshotDir();
    std::filesystem::create_directories(folder);
    const std::filesystem::path file = folder / (name + ".png");
    // The first nullptr ends the list of save options. A failed save is told only by the result,
    // which becomes none below.
    const bool saved = gdk_pixbuf_save(pixels, file.c_str(), "png", nullptr, nullptr);
    g_object_unref(pixels);
    return saved ? std::optional(file) : std::nullopt;
}

unsigned long xWindowOf(GtkWidget* window) {
    return GDK_WINDOW_XID(gtk_widget_get_window(window));
}

std::optional<unsigned long> findWindow(const std::string& title) {
    // The title is ours, a plain text: anchored, with no characters a pattern treats specially.
    const auto found = runCommand("xdotool search --onlyvisible --name '^" + title + "$' 2>/dev/null");
    if (!found || found->empty()) return std::nullopt;
    // xdotool prints one id a line and stoul stops at the line's end, so with several matches the
    // first is taken: "41943043\n41943050" gives 41943043.
    return std::stoul(*found);
}

}  // namespace testsupport
