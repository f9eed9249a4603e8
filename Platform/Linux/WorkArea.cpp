/*
 * Asks GDK for the primary monitor's full geometry and its work area, then lets the starting
 * session fit the one to the other and returns the result.
 */
#include "Platform/Linux/WorkArea.h"

#include "Platform/Linux/SessionBackend.h"

namespace talvor {

std::optional<GdkRectangle> primaryWorkArea() {
    GdkDisplay* display = gdk_display_get_default();
    if (!display) return std::nullopt;
    GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
    // A display may name no primary monitor; the first one then stands in.
    if (!monitor && gdk_display_get_n_monitors(display) > 0) monitor = gdk_display_get_monitor(display, 0);
    if (!monitor) return std::nullopt;
    GdkRectangle whole{}, area{};
    gdk_monitor_get_geometry(monitor, &whole);
    gdk_monitor_get_workarea(monitor, &area);
    const DisplaySession::Area fitted = startingSession().workArea({whole.x, whole.y, whole.width, whole.height},
                                                                   {area.x, area.y, area.width, area.height});
    return GdkRectangle{fitted.x, fitted.y, fitted.width, fitted.height};
}

}  // namespace talvor
