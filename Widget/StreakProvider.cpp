#include "Widget/StreakProvider.h"

#include <algorithm>
#include <vector>

#include "Platform/LocalDays.h"

namespace talvor {

StreakEntry StreakProvider::snapshot(WidgetContext context) const {
    const double now = environment_.now();
    return {now, context.isPreview ? WidgetData::streakSample(now, *environment_.zone)
                                   : WidgetData::load(environment_.support)};
}

Timeline<StreakEntry> StreakProvider::timeline(WidgetContext) const {
    const double now = environment_.now();
    const icu::TimeZone& zone = *environment_.zone;
    const double firstMidnight = LocalDays::startOfDayAfter(now, 1, zone);
    const double secondMidnight = LocalDays::startOfDayAfter(now, 2, zone);
    std::vector<double> dates{now, firstMidnight, secondMidnight};
    // The change moment is the clock hour on each day, as the view tests it: counted as hours
    // elapsed since the day's start it would fall an hour off on a daylight-saving day.
    for (double day : {now, firstMidnight}) {
        for (int hour : StreakView::changeHours) {
            const double moment = LocalDays::atWallTime(day, hour, 0, zone);
            if (moment > now && moment < secondMidnight) dates.push_back(moment);
        }
    }
    std::sort(dates.begin(), dates.end());
    const auto data = WidgetData::load(environment_.support);
    Timeline<StreakEntry> timeline{{}, ReloadPolicy::after(secondMidnight)};
    for (double date : dates) timeline.entries.push_back({date, data});
    return timeline;
}

}  // namespace talvor
