#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "Shared/WidgetData.h"
#include "Widget/WidgetTimeline.h"

namespace talvor {

struct TimerEntry {
    double date = 0;
    std::optional<WidgetData> data;
};

struct TimerWidgetView {
    // Whole seconds as "m:ss", from an hour on "h:mm:ss"; a negative count is 0:00.
    //   59 -> "0:59", 600 -> "10:00", 3725 -> "1:02:05"
    [[nodiscard]] static std::string clockText(std::int64_t seconds);
};

// The Study Timer widget's timelines: drawn now and, when the feed's timer ends later, at its
// end. Never asks again by itself: the program reloads the kind when it writes a new feed.
class TimerProvider : public TimelineProvider<TimerProvider, TimerEntry> {
public:
    using TimelineProvider::TimelineProvider;

    // The gallery's sample without reading the file in a preview.
    [[nodiscard]] TimerEntry snapshot(WidgetContext context) const;
    // Reads the file, previews included.
    [[nodiscard]] Timeline<TimerEntry> timeline(WidgetContext context) const;
};

}  // namespace talvor
