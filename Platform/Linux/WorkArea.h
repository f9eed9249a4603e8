#pragma once

#include <gdk/gdk.h>

#include <optional>

namespace talvor {

// The work area (the screen less panels and docks) of the primary monitor, else the first, as
// the session's windows may take it (DisplaySession::workArea); none without a display or monitor.
[[nodiscard]] std::optional<GdkRectangle> primaryWorkArea();

// The rectangle in a window interface's own Rect type (x, y, width, height as doubles).
template <typename Rect>
[[nodiscard]] std::optional<Rect> primaryWorkAreaAs() {
    const std::optional<GdkRectangle> area = primaryWorkArea();
    if (!area) return std::nullopt;
    return Rect{static_cast<double>(area->x), static_cast<double>(area->y), static_cast<double>(area->width),
                static_cast<double>(area->height)};
}

}  // namespace talvor
