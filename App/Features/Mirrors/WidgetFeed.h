#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include <unicode/timezone.h>

#include "App/Services/PlannerSnapshot.h"
#include "App/Web/PageBridge.h"
#include "Platform/Clock.h"
#include "Platform/WidgetCenter.h"
#include "Shared/WidgetData.h"

namespace talvor {

// Keeps "widget.json" in the support folder in step with the planner: each snapshot becomes a
// feed, written only when more than its time stamp changed, and only the widget kinds whose
// part changed are reloaded. The first feed after launch writes and reloads everything. A
// snapshot that changed none of the parts a feed is made from, on the same day, makes none.
class WidgetFeed final : public SnapshotConsumer {
public:
    struct Services {
        const Clock& clock;
        WidgetCenter& widgets;
        std::filesystem::path support;
    };

    explicit WidgetFeed(Services services) : services_(std::move(services)) {}

    void update(const SnapshotFacts& facts) override;

    // The feed of a snapshot at `now` (seconds since 1970): signed out for none, a signed-out
    // or a locked one; "today" all items due before the next local midnight, overdue ones
    // included, "upcoming" the first 10 after it, both by due time, ties in the page's order.
    // The local days are those of the facts' zone.
    [[nodiscard]] static WidgetData make(const std::optional<PlannerSnapshot>& snapshot, const SnapshotFacts& facts,
                                         double now);
    // That feed with its timer only (no items, schedule or streak), for a reader of nothing else.
    [[nodiscard]] static WidgetData makeTimer(const std::optional<PlannerSnapshot>& snapshot, double now);

    // The feed last built past the comparison, written or not.
    [[nodiscard]] const std::optional<WidgetData>& last() const { return last_; }

private:
    // What the last feed was made from: the telling's facts, which hold its snapshot, and the
    // day that split its items.
    struct Source {
        SnapshotFacts facts;
        double tomorrow = 0;

        [[nodiscard]] bool makes(const std::optional<PlannerSnapshot>& snapshot, double tomorrow) const;
    };

    Services services_;
    std::optional<WidgetData> last_;
    std::optional<Source> source_;
};

}  // namespace talvor
