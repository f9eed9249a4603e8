#pragma once

#include <unicode/locid.h>
#include <unicode/timezone.h>

#include "Widget/DueProvider.h"
#include "Widget/WidgetView.h"

namespace talvor {

// The Due Today widget for one timeline entry: what is due today (else the first upcoming day)
// counted and listed with tick buttons, "Up next" below as far as `height` (the widget's, in
// points) leaves room, and the undo bar of a fresh tick. The entry's date decides the days.
[[nodiscard]] WidgetView dueTodayWidgetView(const DueEntry& entry, WidgetFamily family, double height,
                                            const icu::Locale& locale, const icu::TimeZone& zone);

}  // namespace talvor
