#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include <unicode/locid.h>
#include <unicode/timezone.h>

#include "Shared/WidgetData.h"

namespace talvor {

// Seconds as the timer's clock counts them: truncated, NaN as 0, the rest clamped to int64.
[[nodiscard]] std::int64_t wholeSeconds(double seconds);

// The feed's instants (seconds since 1970) in the shared time texts: the time as the locale
// writes it shortly, without the date ("9:10 AM" with U+202F before "AM" in en_US), and
[[nodiscard]] std::string shortTime(double instant, const icu::Locale& locale, const icu::TimeZone& zone);
// by an ICU skeleton in the locale's order ("EEEE" -> "Monday", "MMMd" -> "Dec 15").
[[nodiscard]] std::string skeletonDate(double instant, const char* skeleton, const icu::Locale& locale,
                                       const icu::TimeZone& zone);

// The Study Timer control: a toggle that shows whether the timer runs, labelled from the feed.
struct StudyTimerControl {
    struct Value {
        bool running = false;
        std::string text;
        friend bool operator==(const Value&, const Value&) = default;
    };
    static constexpr std::string_view kKind = "StudyTimerControl";
    static constexpr std::string_view kDisplayName = "Study Timer";
    static constexpr std::string_view kDescription = "Start or pause Talvor Planner's study timer.";

    [[nodiscard]] static Value previewValue() { return {false, "Start"}; }
    // From a feed already read: "Sign in" without one, signed out or without a timer; then
    // ringing, running, paused, and anything else as ready.
    [[nodiscard]] static Value value(const std::optional<WidgetData>& feed, const icu::Locale& locale,
                                     const icu::TimeZone& zone);
    // Reads the feed in `support` once.
    [[nodiscard]] static Value currentValue(const std::filesystem::path& support, const icu::Locale& locale,
                                            const icu::TimeZone& zone) {
        return value(WidgetData::load(support), locale, zone);
    }
};

}  // namespace talvor
