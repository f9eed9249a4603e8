/*
 * Reads the feed into timer entries and formats the clock text they are drawn with. The two
 * entries a timeline can have carry the same data and differ in date, which the drawing code
 * compares with the timer's end.
 */
#include "Widget/TimerProvider.h"

#include <cstdio>

namespace talvor {

std::string TimerWidgetView::clockText(std::int64_t seconds) {
    const std::int64_t s = seconds < 0 ? 0 : seconds;
    char text[48];
    // For 7384 seconds: 7384 / 3600 is 2, 7384 / 60 is 123 and leaves 3, 7384 % 60 is 4, giving
    // "2:03:04".
    if (s >= 3600)
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(s / 3600),
                      static_cast<long long>(s / 60 % 60), static_cast<long long>(s % 60));
    else
        std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(s / 60), static_cast<long long>(s % 60));
    return text;
}

TimerEntry TimerProvider::snapshot(WidgetContext context) const {
    const double now = environment_.now();
    return {now, context.isPreview ? WidgetData::timerSample(now) : WidgetData::load(environment_.support)};
}

Timeline<TimerEntry> TimerProvider::timeline(WidgetContext) const {
    const double now = environment_.now();
    const auto data = WidgetData::load(environment_.support);
    Timeline<TimerEntry> timeline{{{now, data}}, ReloadPolicy::never()};
    // Any state: a paused or ready timer that still carries a later end gets its entry too.
    if (data && data->timer && data->timer->endAt && *data->timer->endAt > now)
        timeline.entries.push_back({*data->timer->endAt, data});
    return timeline;
}

}  // namespace talvor
