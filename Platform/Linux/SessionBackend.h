#pragma once

#include "Platform/DisplaySession.h"

namespace talvor {

// The session the process was started in, read from its environment at the first call.
[[nodiscard]] const DisplaySession& startingSession();

// Allows GDK the backend the session's windows take (see DisplaySession); called before GTK
// opens its display, in each program that shows windows.
void chooseDisplayBackend();

// Whether GDK's display is an X server's (XWayland's on a Wayland session).
[[nodiscard]] bool windowsOnX11();

}  // namespace talvor
