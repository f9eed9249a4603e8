#include "Platform/Linux/SessionBackend.h"

#include <gdk/gdkx.h>

#include <cstdlib>

namespace talvor {

const DisplaySession& startingSession() {
    static const DisplaySession session = DisplaySession::of([](const std::string& name) -> std::optional<std::string> {
        const char* value = std::getenv(name.c_str());
        if (!value) return std::nullopt;
        return std::string(value);
    });
    return session;
}

void chooseDisplayBackend() {
    // Allowed rather than set in GDK_BACKEND: the programs the student opens from the planner
    // (a browser, a file's application) inherit its environment and keep their own choice.
    if (const DisplaySession& session = startingSession(); session.backends)
        gdk_set_allowed_backends(session.backends->c_str());
}

bool windowsOnX11() {
    GdkDisplay* display = gdk_display_get_default();
    return display && GDK_IS_X11_DISPLAY(display);
}

}  // namespace talvor
