#pragma once

#include <optional>
#include <utility>

namespace talvor {

// What the pointer does to a widget on the desktop, without a toolkit. A press that lifts where
// it began is a click; one that moves further than `kThreshold` drags the widget, and the places
// the window comes to after that are the widget's new place. Any other position the window system
// reports (the window manager's own placing as it maps the window, a reading taken while it
// reparents it, which says 0,0) is not the student's: kept, it would leave the widget's spot free
// for the next widget added.
class WidgetDrag {
public:
    // The widget's place as the student left it.
    WidgetDrag(int x, int y) : x_(x), y_(y) {}

    void pressed(double rootX, double rootY);
    // When the press turns into a drag now, where it began: the caller hands the window to the
    // window manager from there.
    [[nodiscard]] std::optional<std::pair<double, double>> pointerMoved(double rootX, double rootY);
    // Whether the press was a click.
    [[nodiscard]] bool released();
    // The window is at x, y: the widget's new place, when a drag of the student's took it there.
    [[nodiscard]] std::optional<std::pair<int, int>> windowAt(int x, int y);

    static constexpr double kThreshold = 4;

private:
    std::optional<std::pair<double, double>> press_;  // where the press began, on the screen
    // From a press that moved until the next press: the window manager moves the window, and its
    // last moves may come after the release, which often never reaches the widget at all.
    bool dragging_ = false;
    int x_, y_;
};

}  // namespace talvor
