/*
 * Tells a click from a drag by the pointer's distance from the press, and passes on window
 * positions only after a drag has begun.
 */
#include "Platform/WidgetDrag.h"

#include <cmath>

namespace talvor {

void WidgetDrag::pressed(double rootX, double rootY) {
    press_ = std::pair(rootX, rootY);
    dragging_ = false;
}

std::optional<std::pair<double, double>> WidgetDrag::pointerMoved(double rootX, double rootY) {
    if (!press_ || dragging_) return std::nullopt;
    // Straight-line distance: 3 across and 3 down is about 4.24, a drag; 3 and 2 is about 3.6, not
    // yet one.
    if (std::hypot(rootX - press_->first, rootY - press_->second) < kThreshold) return std::nullopt;
    dragging_ = true;
    return press_;
}

bool WidgetDrag::released() {
    if (!press_) return false;
    press_.reset();
    return !dragging_;
}

std::optional<std::pair<int, int>> WidgetDrag::windowAt(int x, int y) {
    if (!dragging_ || (x == x_ && y == y_)) return std::nullopt;
    x_ = x;
    y_ = y;
    return std::pair(x, y);
}

}  // namespace talvor
