#pragma once

#include <unicode/locid.h>
#include <unicode/timezone.h>

#include "Widget/StreakProvider.h"
#include "Widget/WidgetView.h"

namespace talvor {

// The Streak widget for one timeline entry: the count, a headline by where the streak stands at
// the entry's date (counted, pending, late from 21:00, none), the medium sentence and the last
// seven days; orange behind it once today counts in full colour. The locale gives the narrow
// weekday names, the zone the days and the hour.
[[nodiscard]] WidgetView streakWidgetView(const StreakEntry& entry, WidgetFamily family, RenderingMode mode,
                                          const icu::Locale& locale, const icu::TimeZone& zone);

}  // namespace talvor
