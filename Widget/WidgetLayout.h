#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Platform/WidgetDrawing.h"
#include "Widget/WidgetView.h"

namespace talvor {

// A widget's size on this desktop, in points.
struct WidgetSize {
    double width = 0, height = 0;
};
// Small, medium and large as the desktop's widget hosts size them; any other family as small.
[[nodiscard]] WidgetSize familySize(WidgetFamily family);
// The room kept free around a widget's content.
inline constexpr double kWidgetMargin = 16;

// Where a click goes: an intent to run, else a link to open.
struct WidgetTarget {
    double x = 0, y = 0, width = 0, height = 0;
    std::optional<ViewIntent> intent;
    std::string link;
};

// A view laid out at one size: pieces to draw and click targets, as numbers.
struct WidgetLayout {
    WidgetSize size;
    std::optional<Color> background;  // none: the desktop's own fill
    std::vector<DrawnPiece> pieces;
    std::vector<WidgetTarget> targets;  // outermost first

    // The innermost target holding the point, or none.
    [[nodiscard]] const WidgetTarget* hit(double x, double y) const;
};

// Lays the view out in the widget's size less its margin, stacks as their alignment and spacing
// say; texts that do not fit a row give up width first. Live countdowns and bars are taken at
// `now` (seconds since 1970).
[[nodiscard]] WidgetLayout layOut(const WidgetView& view, WidgetSize size, const TextMeasure& measure, double now);

}  // namespace talvor
