#pragma once

#include "Platform/Defaults.h"
#include "Platform/Notifications.h"

namespace talvor {

// A Wayland session keeps each program away from the others' windows, keys and input, so some
// of what the program does on X11 it cannot do there. The first start on such a session says
// what, once (the preferences keep that it was said): the student who started it from the app
// grid reads no standard error.
class WaylandNotice {
public:
    static constexpr const char* kIdentifier = "wayland-session";
    static constexpr const char* kTitle = "Some features work differently on this desktop";
    // Where the windows run through XWayland: the floating timer, the panel and the widgets keep
    // their places there.
    static constexpr const char* kBody =
        "The distraction shield can't hide or quit other apps, idle time comes only from the desktop's "
        "own idle monitor, and the hot keys don't work: in the desktop's keyboard settings, add a shortcut "
        "that runs \"talvor-planner talvorplanner://add\" for quick add.";
    // Where it has no XWayland, windows are placed and stacked as the desktop likes.
    static constexpr const char* kBodyWithoutXWayland =
        "The distraction shield can't hide or quit other apps, idle time comes only from the desktop's "
        "own idle monitor, the hot keys don't work (in the desktop's keyboard settings, add a shortcut that "
        "runs \"talvor-planner talvorplanner://add\" for quick add), and the floating timer and the widgets "
        "can't stay above or below other windows or keep their places.";

    WaylandNotice(Notifications& centre, Defaults& defaults) : centre_(centre), defaults_(defaults) {}

    // The program started; `windowsOnXWayland`: its windows are XWayland's.
    void started(bool waylandSession, bool windowsOnXWayland);

private:
    Notifications& centre_;
    Defaults& defaults_;
};

}  // namespace talvor
