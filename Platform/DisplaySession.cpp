/*
 * Reads the session's kind from environment variables, where an empty one counts as unset, and
 * takes the bars' margins off a work area that spans the whole monitor.
 */
#include "Platform/DisplaySession.h"

namespace talvor {

namespace {

bool isSet(const std::optional<std::string>& value) {
    return value && !value->empty();
}

}  // namespace

DisplaySession DisplaySession::of(const Environment& variable) {
    DisplaySession session;
    session.wayland = isSet(variable("WAYLAND_DISPLAY"));
    if (session.wayland && isSet(variable("DISPLAY")) && !isSet(variable("GDK_BACKEND"))) session.backends = "x11";
    return session;
}

DisplaySession::Area DisplaySession::workArea(Area monitor, Area reported) const {
    if (!wayland || reported.width < monitor.width || reported.height < monitor.height) return reported;
    // A 1080-high area at y 0 becomes 984 high at y 40; one of 96 or less is returned whole.
    const int height = reported.height - kTopBarMargin - kBottomMargin;
    if (height <= 0) return reported;
    return {reported.x, reported.y + kTopBarMargin, reported.width, height};
}

}  // namespace talvor
