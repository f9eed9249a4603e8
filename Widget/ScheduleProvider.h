#pragma once

#include <optional>

#include "Shared/WidgetData.h"
#include "Widget/WidgetTimeline.h"

namespace talvor {

struct ScheduleEntry {
    double date = 0;
    std::optional<WidgetData> data;
};

// The Schedule widget's timelines: drawn now and at each start and end of a block still to
// come before the next midnight, so the block in progress changes on time.
class ScheduleProvider : public TimelineProvider<ScheduleProvider, ScheduleEntry> {
public:
    // At most this many moments follow the entry for now.
    static constexpr std::size_t kMoments = 40;

    using TimelineProvider::TimelineProvider;

    [[nodiscard]] ScheduleEntry snapshot(WidgetContext context) const;
    // Asks again after the next midnight; the feed as read, previews included.
    [[nodiscard]] Timeline<ScheduleEntry> timeline(WidgetContext context) const;
};

}  // namespace talvor
