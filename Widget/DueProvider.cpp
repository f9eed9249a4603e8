/*
 * Builds the entries the Due Today widget draws, from the saved feed and the tick files.
 * visibleFeed() takes out assignments whose tick still waits, so they vanish before the program
 * has rewritten the feed; snapshot() and timeline() add the latest tick as an undo bar. A missing
 * feed is passed on as an entry without data, not as an error.
 */
#include "Widget/DueProvider.h"

#include <set>

#include "Platform/LocalDays.h"

namespace talvor {

std::optional<WidgetData> DueProvider::visibleFeed() const {
    auto feed = WidgetData::load(environment_.support);
    if (!feed) return std::nullopt;
    const auto pending = WidgetTicks(environment_.support).pending();
    return feed->without(std::set<std::string>(pending.begin(), pending.end()));
}

DueEntry DueProvider::snapshot(WidgetContext context) const {
    const double now = environment_.now();
    if (context.isPreview) return {now, WidgetData::sample(now), std::nullopt};
    auto feed = visibleFeed();
    return {now, std::move(feed), WidgetTicks(environment_.support).latest(environment_.now())};
}

Timeline<DueEntry> DueProvider::timeline(WidgetContext) const {
    const double now = environment_.now();
    const icu::TimeZone& zone = *environment_.zone;
    const auto feed = visibleFeed();
    const double firstMidnight = LocalDays::startOfDayAfter(now, 1, zone);
    const double secondMidnight = LocalDays::startOfDayAfter(now, 2, zone);
    const auto tick = WidgetTicks(environment_.support).latest(now);
    const auto at = [&](double date) {
        return DueEntry{date, feed ? std::optional(feed->regrouped(date, zone)) : std::nullopt, std::nullopt};
    };
    Timeline<DueEntry> timeline{{at(now), at(firstMidnight), at(secondMidnight)}, ReloadPolicy::after(secondMidnight)};
    if (tick) {
        timeline.entries[0].undo = tick;
        // The bar ends 10 s after the tick. At the midnight that entry would come after the
        // midnight's, bringing back the old day's lists; the midnight's entry ends the bar anyway.
        const double undoEnds = tick->note.instant() + 10;
        // latest() gives ticks under 10 s old, so this moment lies after `now` and the entries
        // stay in order. A tick at 12:00:00 gets an entry at 12:00:10 with the same lists and no
        // bar; one at 23:59:55 would end at 00:00:05 and gets none.
        if (undoEnds < firstMidnight)
            timeline.entries.insert(timeline.entries.begin() + 1, DueEntry{undoEnds, timeline.entries[0].data, {}});
    }
    return timeline;
}

}  // namespace talvor
