#pragma once

#include <unicode/locid.h>
#include <unicode/timezone.h>

#include "Widget/ScheduleProvider.h"
#include "Widget/WidgetView.h"

namespace talvor {

// The Schedule widget for one timeline entry: the day shown (today until its last block ends,
// then the next day with blocks), the block in progress marked "Now" and those to come; in the
// large family also finished ones, dimmed, as far as `listHeight` (the points below the header)
// leaves room. Everything is relative to the entry's date except "Tomorrow", which also needs
// the entry to fall on today by `wallClock` (seconds since 1970).
struct ScheduleViewInput {
    WidgetFamily family = WidgetFamily::systemSmall;
    RenderingMode mode = RenderingMode::fullColor;
    double listHeight = 0;
    double wallClock = 0;
};
[[nodiscard]] WidgetView scheduleWidgetView(const ScheduleEntry& entry, const ScheduleViewInput& input,
                                            const icu::Locale& locale, const icu::TimeZone& zone);

}  // namespace talvor
