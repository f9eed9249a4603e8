/*
 * Builds the schedule's entries: one for now, then one for each later moment at which a block
 * starts or ends. The feed is loaded once per timeline and every entry carries that same data, so
 * entries differ only in date.
 */
#include "Widget/ScheduleProvider.h"

#include <set>

#include "Platform/LocalDays.h"

namespace talvor {

ScheduleEntry ScheduleProvider::snapshot(WidgetContext context) const {
    const double now = environment_.now();
    return {now, context.isPreview ? WidgetData::scheduleSample(now, *environment_.zone)
                                   : WidgetData::load(environment_.support)};
}

Timeline<ScheduleEntry> ScheduleProvider::timeline(WidgetContext) const {
    const double now = environment_.now();
    const auto data = WidgetData::load(environment_.support);
    const double nextMidnight = LocalDays::startOfDayAfter(now, 1, *environment_.zone);
    // The set sorts the moments and merges equal ones: a block ending at 10:00 and another
    // starting then give one entry.
    std::set<double> moments;
    if (data && data->schedule) {
        for (const WidgetData::ScheduleDay& day : *data->schedule) {
            if (!(day.day < nextMidnight)) continue;
            for (const auto& block : day.blocks) {
                if (block.start > now) moments.insert(block.start);
                if (block.end > now) moments.insert(block.end);
            }
        }
    }
    Timeline<ScheduleEntry> timeline{{{now, data}}, ReloadPolicy::after(nextMidnight)};
    for (double moment : moments) {
        // The entry for now counts in the size, so the loop stops at 41 entries, the earliest 40
        // moments.
        if (timeline.entries.size() > kMoments) break;
        timeline.entries.push_back({moment, data});
    }
    return timeline;
}

}  // namespace talvor
