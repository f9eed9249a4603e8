#pragma once

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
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

// GNOME's window manager as a Wayland compositor with XWayland on the test's display, until the
// value goes. It runs nested: its screen is a window of the test's display, whose pointer and keys
// are its seat, so that a click or a drag reaches it as a student's would and its screen can be
// photographed. Headless it would take the same windows, but XWayland's root there reads black and
// a click sent into XWayland reaches the client without passing the window manager.
class Mutter {
public:
    Mutter(const std::filesystem::path& folder, int width, int height)
        : log_(folder / "mutter.log"),
          socket_("talvor-mutter-" + std::to_string(getpid()) + "-" + std::to_string(++sessions())),
          process_({"mutter", "--nested", "--wayland", "--wayland-display=" + socket_}, log_,
                   {"MUTTER_DEBUG_DUMMY_MODE_SPECS=" + std::to_string(width) + "x" + std::to_string(height),
                    "WAYLAND_DISPLAY="}) {}
    ~Mutter() {
        // Asked to end, it takes XWayland down with it and gives its display's number back.
        if (ended_) return;
        process_.signal(SIGTERM);
        process_.wait(kEventWait);
    }
    Mutter(const Mutter&) = delete;
    Mutter& operator=(const Mutter&) = delete;

    // Whether the session came up: its socket made, XWayland's display answering with the window
    // manager on it, and its screen drawn on the test's display, waited for.
    [[nodiscard]] bool ready() {
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        if (!runtime) return false;
        const std::filesystem::path socket = std::filesystem::path(runtime) / socket_;
        // One that ends (no mutter on the machine, say) fails the test at once.
        const auto managing = [&] {
            if (process_.wait(std::chrono::milliseconds(0))) return ended_ = true;
            if (!std::filesystem::exists(socket) || !xwayland()) return false;
            xauthority_ = newestAuthority(runtime);
            return xauthority_ &&
                   x("xprop -root _NET_SUPPORTING_WM_CHECK").value_or("").find("window id") != std::string::npos;
        };
        if (!waitFor(managing, kEventWait) || ended_) return false;
        // Its window names itself only in _NET_WM_NAME, which xdotool's search by name misses.
        const auto found = [&] {
            const std::string said = runCommand("xwininfo -name mutter 2>/dev/null").value_or("");
            const auto at = said.find("Window id: 0x");
            if (at != std::string::npos) output_ = std::stoul(said.substr(at + 11), nullptr, 16);
            return output_.has_value();
        };
        return waitFor(found, kEventWait) && waitUntilDrawn(*output_, kEventWait);
    }
    // XWayland's display (":0"), as the log names it once it listens.
    [[nodiscard]] std::optional<std::string> xwayland() const {
        return wordAfter(log(), "Using public X11 display ", ", \n");
    }
    // A program's environment in the session, as GNOME's launcher gives it: Wayland's socket,
    // XWayland's display and its key, and no backend chosen for GDK.
    [[nodiscard]] std::vector<std::string> environment() const {
        return {"WAYLAND_DISPLAY=" + socket_, "DISPLAY=" + xwayland().value_or(""),
                "XAUTHORITY=" + xauthority_.value_or(""), "GDK_BACKEND="};
    }
    // A shell command run against XWayland's display: its output, none when it fails.
    std::optional<std::string> x(const std::string& command) const {
        return runCommand("DISPLAY=" + xwayland().value_or("") + " XAUTHORITY='" + xauthority_.value_or("") + "' " +
                          command + " 2>/dev/null");
    }
    // The window of the test's display that shows the session's screen, at its top left corner.
    [[nodiscard]] unsigned long output() const { return *output_; }
    // The XWayland window with exactly this title, or none.
    [[nodiscard]] std::optional<unsigned long> window(const std::string& title) const {
        const auto found = x("xdotool search --onlyvisible --name '^" + title + "$'");
        if (!found || found->empty()) return std::nullopt;
        return std::stoul(*found);
    }
    // Where the window manager shows an XWayland window on the screen, and its size.
    [[nodiscard]] std::optional<GdkRectangle> placeOf(unsigned long window) const {
        return placeIn(x("xwininfo -id " + std::to_string(window)).value_or(""));
    }
    // The window manager's stacking of the windows it manages, from the bottom up.
    [[nodiscard]] std::vector<unsigned long> stacking() const {
        const std::string said = x("xprop -root _NET_CLIENT_LIST_STACKING").value_or("");
        std::vector<unsigned long> windows;
        for (auto at = said.find("0x"); at != std::string::npos; at = said.find("0x", at + 2))
            windows.push_back(std::stoul(said.substr(at), nullptr, 16));
        return windows;
    }
    // Whether the window manager stacks `upper` above `lower`.
    [[nodiscard]] bool above(unsigned long upper, unsigned long lower) const {
        const auto windows = stacking();
        const auto up = std::find(windows.begin(), windows.end(), upper);
        const auto low = std::find(windows.begin(), windows.end(), lower);
        return up != windows.end() && low != windows.end() && up > low;
    }
    [[nodiscard]] std::string log() const { return sessionLog(log_); }

private:
    static int& sessions() {
        static int count = 0;
        return count;
    }
    // XWayland's key, in the file the window manager writes for it into the runtime folder: the
    // newest, should one be left by a session that was killed.
    static std::optional<std::string> newestAuthority(const std::filesystem::path& runtime) {
        std::optional<std::filesystem::path> newest;
        std::error_code failed;
        for (const auto& entry : std::filesystem::directory_iterator(runtime, failed)) {
            if (!entry.path().filename().string().starts_with(".mutter-Xwaylandauth.")) continue;
            if (!newest || entry.last_write_time() > std::filesystem::last_write_time(*newest, failed))
                newest = entry.path();
        }
        if (!newest) return std::nullopt;
        return newest->string();
    }

    std::filesystem::path log_;
    std::string socket_;
    std::optional<unsigned long> output_;
    std::optional<std::string> xauthority_;
    bool ended_ = false;
    ChildProcess process_;
};

}  // namespace testsupport
