#pragma once

#include <algorithm>
#include <optional>

namespace talvor {

// A window's size as asked for, cut down to the screen's work area where that is smaller: on a
// 1024x600 screen with a top bar, a 900x600 minimum would run off the screen.
struct WindowFit {
    int width = 0, height = 0;
    friend bool operator==(const WindowFit&, const WindowFit&) = default;

    // `area`: the work area's size; none: the size as asked for.
    [[nodiscard]] static WindowFit within(WindowFit wanted, std::optional<WindowFit> area) {
        if (!area || area->width <= 0 || area->height <= 0) return wanted;
        return {std::min(wanted.width, area->width), std::min(wanted.height, area->height)};
    }
};

}  // namespace talvor
