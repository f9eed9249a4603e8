/*
 * Formats times and builds the study timer control's label from a feed that has already been read.
 * The first matching condition decides the label.
 */
#include "Widget/StudyTimerControl.h"

#include <memory>

#include "Morvane/Model/RecordReading.h"
#include "Shared/TimeTexts.h"
#include "Widget/TimerProvider.h"

namespace talvor {

std::int64_t wholeSeconds(double seconds) {
    return morvane::record::saturatedWholeNumber(seconds);
}

std::string shortTime(double instant, const icu::Locale& locale, const icu::TimeZone& zone) {
    // Feed instants are in seconds, while ICU counts milliseconds.
    return TimeTexts::shortTime(instant * 1000.0, locale, zone);
}

std::string skeletonDate(double instant, const char* skeleton, const icu::Locale& locale, const icu::TimeZone& zone) {
    return TimeTexts::skeleton(instant * 1000.0, skeleton, locale, zone);
}

StudyTimerControl::Value StudyTimerControl::value(const std::optional<WidgetData>& feed, const icu::Locale& locale,
                                                  const icu::TimeZone& zone) {
    if (!feed || !feed->signedIn || !feed->timer) return {false, "Sign in"};
    const WidgetData::Timer& timer = *feed->timer;
    // Tested before the state, so a ringing timer still marked running shows as off.
    if (timer.ringing) return {false, "Time\u2019s up"};
    if (std::string_view(timer.state) == "running")
        return {true, timer.endAt ? "Until " + shortTime(*timer.endAt, locale, zone) : std::string("Running")};
    if (std::string_view(timer.state) == "paused")
        return {false, "Paused \u00B7 " + TimerWidgetView::clockText(wholeSeconds(timer.secsLeft))};
    // Minutes are truncated: 1530 seconds is 25.5 minutes and reads "25 min".
    return {false, "Start \u00B7 " + std::to_string(wholeSeconds(timer.total / 60)) + " min"};
}

}  // namespace talvor
