#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/Screenshot.h"
#include "tests/support/TestData.h"
#include "tests/support/WaitFor.h"

namespace testsupport {

// A Wayland session on the test's display: weston on its X11 backend (a window of the display,
// whose pointer and keys become the session's seat), with its desktop shell's top bar and
// XWayland, until the value goes. Its Wayland socket is a name of its own in $XDG_RUNTIME_DIR.
class Weston {
public:
    Weston(const std::filesystem::path& folder, int width, int height)
        : log_(folder / "weston.log"),
          socket_("talvor-wayland-" + std::to_string(getpid())),
          process_({"weston", "--backend=x11-backend.so", "--use-pixman", "--xwayland", "--no-config", "--idle-time=0",
                    "--socket=" + socket_, "--width=" + std::to_string(width), "--height=" + std::to_string(height),
                    "--log=" + log_.string()},
                   folder / "weston.out") {}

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
        return waitFor(found, kEventWait) && waitUntilDrawn(*output_, kEventWait);
    }
    // XWayland's display (":1"), as the log names it once it listens.
    [[nodiscard]] std::optional<std::string> xwayland() const {
        const std::string text = readFile(log_);
        const std::string said = "xserver listening on display ";
        const auto at = text.find(said);
        if (at == std::string::npos) return std::nullopt;
        const auto end = text.find_first_of(" \n", at + said.size());
        return text.substr(at + said.size(), end - at - said.size());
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
    [[nodiscard]] std::string log() const { return readFile(log_); }

private:
    std::filesystem::path log_;
    std::string socket_;
    std::optional<unsigned long> output_;
    ChildProcess process_;
};

}  // namespace testsupport
