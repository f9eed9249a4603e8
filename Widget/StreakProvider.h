#pragma once

#include <array>
#include <optional>

#include "Shared/WidgetData.h"
#include "Widget/WidgetTimeline.h"

namespace talvor {

struct StreakView {
    // From these local hours on, a streak that today has not extended shows as ending at
    // midnight; the timeline redraws the widget then.
    static constexpr std::array changeHours{21};
};

struct StreakEntry {
    double date = 0;
    std::optional<WidgetData> data;
};

// The Streak widget's timelines: drawn now, at today's and tomorrow's change hours still to
// come, and at the next two midnights.
class StreakProvider : public TimelineProvider<StreakProvider, StreakEntry> {
public:
    using TimelineProvider::TimelineProvider;

    [[nodiscard]] StreakEntry snapshot(WidgetContext context) const;
    // Four or five entries; asks again after the second midnight.
    [[nodiscard]] Timeline<StreakEntry> timeline(WidgetContext context) const;
};

}  // namespace talvor
