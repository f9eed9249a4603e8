#pragma once

#include <initializer_list>
#include <string_view>

namespace talvor {

// The desktop's host of the widgets, which the program asks for new timelines after it has
// written a changed feed. On Linux that host is talvor-widgets, reached over its bus name.
// Main loop only.
class WidgetCenter {
public:
    virtual ~WidgetCenter() = default;

    // Whether the host offers controls besides widgets ("StudyTimerControl").
    [[nodiscard]] virtual bool offersControls() const = 0;
    // The kinds of one change are told at once: the host draws each once for it.
    virtual void reloadTimelines(std::initializer_list<std::string_view> kinds) = 0;
    virtual void reloadControls(std::string_view kind) = 0;
};

}  // namespace talvor
