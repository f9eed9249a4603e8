#include "Widget/StudyTimerControl.h"

#include <memory>

#include <unicode/datefmt.h>
#include <unicode/dtptngen.h>
#include <unicode/smpdtfmt.h>

#include "Morvane/Model/RecordReading.h"
#include "Widget/TimerProvider.h"

namespace talvor {

std::int64_t wholeSeconds(double seconds) {
    return morvane::record::saturatedWholeNumber(seconds);
}

std::string shortTime(double instant, const icu::Locale& locale, const icu::TimeZone& zone) {
    std::unique_ptr<icu::DateFormat> format(icu::DateFormat::createTimeInstance(icu::DateFormat::kShort, locale));
    if (!format) return {};
    format->setTimeZone(zone);
    icu::UnicodeString text;
    format->format(instant * 1000.0, text);
    std::string out;
    text.toUTF8String(out);
    return out;
}

std::string skeletonDate(double instant, const char* skeleton, const icu::Locale& locale, const icu::TimeZone& zone) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(locale, status));
    if (U_FAILURE(status)) return {};
    const icu::UnicodeString pattern = generator->getBestPattern(icu::UnicodeString::fromUTF8(skeleton), status);
    icu::SimpleDateFormat format(pattern, locale, status);
    if (U_FAILURE(status)) return {};
    format.setTimeZone(zone);
    icu::UnicodeString out;
    format.format(instant * 1000.0, out);
    std::string text;
    out.toUTF8String(text);
    return text;
}

StudyTimerControl::Value StudyTimerControl::value(const std::optional<WidgetData>& feed, const icu::Locale& locale,
                                                  const icu::TimeZone& zone) {
    if (!feed || !feed->signedIn || !feed->timer) return {false, "Sign in"};
    const WidgetData::Timer& timer = *feed->timer;
    if (timer.ringing) return {false, "Time\u2019s up"};
    if (std::string_view(timer.state) == "running")
        return {true, timer.endAt ? "Until " + shortTime(*timer.endAt, locale, zone) : std::string("Running")};
    if (std::string_view(timer.state) == "paused")
        return {false, "Paused \u00B7 " + TimerWidgetView::clockText(wholeSeconds(timer.secsLeft))};
    return {false, "Start \u00B7 " + std::to_string(wholeSeconds(timer.total / 60)) + " min"};
}

}  // namespace talvor
