#pragma once

#include <functional>
#include <optional>
#include <string>

namespace talvor {

// What kind of desktop session the program was started in, and which of GDK's backends its
// windows take there. On a Wayland session that runs XWayland, the planner and the widgets'
// host open every window on XWayland: a Wayland client may neither place its windows nor keep
// one above or below the others, and the floating timer, the panel under the top bar and the
// widgets on the desktop need both. The whole process goes, because GDK opens one display per
// process and the floating timer shares the main window's. Where a session has no XWayland,
// the windows stay native and are placed and stacked as the compositor likes.
struct DisplaySession {
    // A Wayland session: other programs' windows, keys and input are out of every program's
    // reach, whichever backend this one's windows take.
    bool wayland = false;
    // The backends to allow GDK before it opens its display ("x11"); none leaves GDK's own
    // choice, and GDK_BACKEND, set by whoever started the program, always holds.
    std::optional<std::string> backends;
    friend bool operator==(const DisplaySession&, const DisplaySession&) = default;

    // `variable`: an environment variable's value, none when unset.
    using Environment = std::function<std::optional<std::string>(const std::string& name)>;
    [[nodiscard]] static DisplaySession of(const Environment& variable);

    // A rectangle of the desktop, y growing downwards.
    struct Area {
        int x = 0, y = 0, width = 0, height = 0;
        friend bool operator==(const Area&, const Area&) = default;
    };
    // The part of a monitor its windows may take. On a Wayland session the desktop tells no
    // program where its bars are (GDK reports the whole monitor as the work area, under
    // XWayland's window managers too): there a work area as large as the monitor loses a
    // margin for them, at the top for GNOME's top bar, at the bottom for a dock or KDE's panel.
    [[nodiscard]] Area workArea(Area monitor, Area reported) const;
    static constexpr int kTopBarMargin = 40, kBottomMargin = 56;
};

}  // namespace talvor
