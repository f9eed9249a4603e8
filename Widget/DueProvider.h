#pragma once

#include <optional>

#include "Shared/WidgetData.h"
#include "Shared/WidgetTicks.h"
#include "Widget/WidgetTimeline.h"

namespace talvor {

struct DueEntry {
    double date = 0;
    std::optional<WidgetData> data;
    std::optional<WidgetTicks::Tick> undo;  // the undo bar: the first entry, or a snapshot
};

// The Due Today widget's timelines: the feed without pending ticks, drawn now, at the next two
// midnights (each regrouped for its own day) and when a fresh tick's undo bar ends.
class DueProvider : public TimelineProvider<DueProvider, DueEntry> {
public:
    using TimelineProvider::TimelineProvider;

    [[nodiscard]] DueEntry snapshot(WidgetContext context) const;
    // Three entries, or four with a fresh tick; asks again after the second midnight.
    [[nodiscard]] Timeline<DueEntry> timeline(WidgetContext context) const;

private:
    [[nodiscard]] std::optional<WidgetData> visibleFeed() const;
};

}  // namespace talvor
