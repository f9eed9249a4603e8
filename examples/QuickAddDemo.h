#pragma once

#include <unicode/timezone.h>

namespace demo {

// A few typed lines read by the quick-add parser against a small set of classes and a weekly
// timetable, each printed as the record it gives.
void showQuickAdd(const icu::TimeZone& zone, double now);

}  // namespace demo
