#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Morvane/Runtime/Task.h"
#include "Platform/Defaults.h"
#include "Platform/Dialogs.h"
#include "Platform/HotKeys.h"
#include "Platform/Notifications.h"

namespace talvor {

// A Wayland session keeps each program away from the others' windows, keys and input, so some
// of what the program does on X11 it cannot do there. The first start on such a session says
// what, once (the preferences keep that it was said): the student who started it from the app
// grid reads no standard error. A desktop's notification shows a short title and one line, so
// the notice only says that there is more; its click opens a window with the whole text, which
// the program's menus (Help, On This Desktop) open too for as long as the session lasts.
class WaylandNotice {
public:
    static constexpr const char* kIdentifier = "wayland-session";
    static constexpr const char* kCategory = "WAYLAND";
    static constexpr const char* kTitle = "Some features work differently on this desktop";
    // What the notification says: its title, and its one line.
    static constexpr const char* kNoticeTitle = "Some features work differently";
    static constexpr const char* kNoticeLine = "Click to read what changes on this desktop.";
    // The window's title, as the menu item that opens it.
    static constexpr const char* kWindowTitle = "On This Desktop";
    // What the session takes away, a sentence each; the settings page shows the shield's and the
    // hot keys' beside their sections.
    static constexpr const char* kShieldOff =
        "The distraction shield can't hide or quit other apps on this desktop session.";
    static constexpr const char* kHotKeysOff =
        "The hot keys don't work on this desktop session: in the desktop's keyboard settings, add a shortcut that "
        "runs \"talvor-planner talvorplanner://add\" for quick add, \"talvor-planner talvorplanner://timer/on\" or "
        "\"talvor-planner talvorplanner://timer/off\" to start or pause the timer, or \"talvor-planner "
        "talvorplanner://late\" for running late. Adding highlighted text has no command.";
    static constexpr const char* kIdleFromDesktop = "Idle time comes only from the desktop's own idle monitor.";
    // Where it has no XWayland, windows are placed and stacked as the desktop likes.
    static constexpr const char* kWindowsLoose =
        "The floating timer and the widgets can't stay above or below other windows or keep their places.";

    // What the notice says; `windowsOnXWayland`: the floating timer, the panel and the widgets
    // keep their places; `hotKeys`: what it says of the hot keys (`hotKeysSaying`).
    [[nodiscard]] static std::string body(bool windowsOnXWayland, const std::string& hotKeys);
    // The names of the hot keys that are off on a Wayland session: each with keys that the desktop
    // did not bind (its GlobalShortcuts portal), in the settings page's order.
    [[nodiscard]] static std::vector<std::string> keysOff(const HotKeys& keys);
    // What the notice and the settings page say of the hot keys `off`: `kHotKeysOff` for every one,
    // those alone with their commands for some, nothing for none.
    [[nodiscard]] static std::string hotKeysSaying(const std::vector<std::string>& off);

    WaylandNotice(Notifications& centre, Defaults& defaults, Dialogs& dialogs)
        : centre_(centre), defaults_(defaults), dialogs_(dialogs) {}

    // The program started; `windowsOnXWayland`: its windows are XWayland's.
    void started(bool waylandSession, bool windowsOnXWayland);
    // The hot keys off, by name (`keysOff`), from now on; all until the desktop said.
    void hotKeysOff(std::vector<std::string> names) { keysOff_ = std::move(names); }
    // The window with the whole text (the notice's click, the menu's item); one at a time. Before
    // the desktop said whether it binds the hot keys, it tells of them as unbound.
    void showText();

private:
    static std::vector<std::string> allKeys();
    morvane::Task<void> showing(std::string text, std::weak_ptr<int> alive);

    Notifications& centre_;
    Defaults& defaults_;
    Dialogs& dialogs_;
    bool windowsOnXWayland_ = true;
    std::vector<std::string> keysOff_ = allKeys();
    bool shown_ = false;                                     // its window is up
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);  // for the window's answer
};

}  // namespace talvor
