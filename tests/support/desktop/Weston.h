#pragma once

#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/desktop/Screenshot.h"
#include "tests/support/desktop/SessionWindows.h"
#include "tests/support/desktop/WaitFor.h"
#include "tests/support/fixtures/ChildProcess.h"
#include "tests/support/fixtures/TestData.h"

namespace testsupport {

// A Wayland session on the test's display: weston on its X11 backend (a window of the display,
// whose pointer and keys become the session's seat), with its desktop shell's top bar and
// XWayland, until the value goes. Its Wayland socket is a name of its own in $XDG_RUNTIME_DIR.
class Weston {
public:
    Weston(const std::filesystem::path& folder, int width, int height)
        : log_(folder / "weston.log"),
          socket_("talvor-wayland-" + std::to_string(getpid()) + "-" + std::to_string(++sessions())),
          process_({"weston", "--backend=x11-backend.so", "--use-pixman", "--xwayland", "--no-config", "--idle-time=0",
                    "--socket=" + socket_, "--width=" + std::to_string(width), "--height=" + std::to_string(height),
                    "--log=" + log_.string()},
                   folder / "weston.out") {}

    // The test's own connection to XWayland goes first: a connection that XWayland's end cuts
    // ends the test's process (Xlib's fatal error).
    ~Weston() {
        if (xDisplay_) gdk_display_close(xDisplay_);
    }
    Weston(const Weston&) = delete;
    Weston& operator=(const Weston&) = delete;

    // Whether the session came up: its socket made, XWayland listening and its output window
    // drawn on the test's display, waited for.
    [[nodiscard]] bool ready() {
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        if (!runtime) return false;
        const std::filesystem::path socket = std::filesystem::path(runtime) / socket_;
        if (!waitFor([&] { return std::filesystem::exists(socket) && xwayland().has_value(); }, kEventWait))
            return false;
        // Its window names itself only in _NET_WM_NAME, which xdotool's search by name misses.
        const auto found = [&] {
            const auto id = runCommand("xdotool search --onlyvisible --class '^Weston Compositor$' 2>/dev/null");
            if (id && !id->empty()) output_ = std::stoul(*id);
            return output_.has_value();
        };
        if (!waitFor(found, kEventWait) || !waitUntilDrawn(*output_, kEventWait)) return false;
        // The X11 backend moves the session's pointer, from its top left corner, by how far the
        // display's has moved since the first motion it saw: that motion to the corner, and the
        // two agree from then on.
        runCommand("xdotool mousemove 0 0");
        return true;
    }
    // XWayland's display (":1"), as the log names it once it listens.
    [[nodiscard]] std::optional<std::string> xwayland() const {
        return wordAfter(log(), "xserver listening on display ", " \n");
    }
    // A program's environment in the session, as a desktop's launcher gives it: Wayland's
    // socket, XWayland's display, and no backend chosen for GDK.
    [[nodiscard]] std::vector<std::string> environment() const {
        return {"WAYLAND_DISPLAY=" + socket_, "DISPLAY=" + xwayland().value_or(""), "GDK_BACKEND="};
    }
    // The window of the test's display that shows the session's screen.
    [[nodiscard]] unsigned long output() const { return *output_; }
    // The XWayland window with exactly this title, or none.
    [[nodiscard]] std::optional<unsigned long> xwaylandWindow(const std::string& title) const {
        const auto found = runCommand("DISPLAY=" + xwayland().value_or("") + " xdotool search --onlyvisible --name '^" +
                                      title + "$' 2>/dev/null");
        if (!found || found->empty()) return std::nullopt;
        return std::stoul(*found);
    }
    // Where weston shows an XWayland window on the screen (its X window's place), and its size.
    [[nodiscard]] std::optional<GdkRectangle> placeOf(unsigned long window) const {
        return placeIn(runCommand("DISPLAY=" + xwayland().value_or("") + " xwininfo -id " + std::to_string(window) +
                                  " 2>/dev/null")
                           .value_or(""));
    }
    // A pixel of an XWayland window as its client drew it (0xRRGGBB), read over a connection of
    // the test's own to XWayland; none when it cannot be read.
    [[nodiscard]] std::optional<std::uint32_t> pixelOf(unsigned long window, int x, int y) {
        if (!xDisplay_) xDisplay_ = gdk_display_open(xwayland().value_or("").c_str());
        if (!xDisplay_) return std::nullopt;
        GdkWindow* foreign = gdk_x11_window_foreign_new_for_display(xDisplay_, window);
        if (!foreign) return std::nullopt;
        GdkPixbuf* pixels = gdk_pixbuf_get_from_window(foreign, x, y, 1, 1);
        g_object_unref(foreign);
        if (!pixels) return std::nullopt;
        const guchar* pixel = gdk_pixbuf_read_pixels(pixels);
        const std::uint32_t colour = std::uint32_t(pixel[0]) << 16 | std::uint32_t(pixel[1]) << 8 | pixel[2];
        g_object_unref(pixels);
        return colour;
    }
    [[nodiscard]] std::string log() const { return sessionLog(log_); }

private:
    // Sessions this process started: each its own socket.
    static int& sessions() {
        static int count = 0;
        return count;
    }

    std::filesystem::path log_;
    std::string socket_;
    std::optional<unsigned long> output_;
    GdkDisplay* xDisplay_ = nullptr;
    ChildProcess process_;
};

}  // namespace testsupport
