#pragma once

#include <optional>
#include <string>

#include <unicode/locid.h>
#include <unicode/timezone.h>

#include "App/Services/QuickAddPreview.h"

namespace talvor {

// The texts said about a parsed quick-add line, in a locale and time zone.
struct QuickAddTexts {
    const icu::TimeZone& zone;
    const icu::Locale& locale;

    // "45m", "1h", "1h 30m"; none without a positive estimate (or one past 64-bit minutes).
    [[nodiscard]] static std::optional<std::string> durationText(const QuickAddPreview& preview);
    // "Tue, Oct 14" or "Tue, Oct 14, 3:00 PM"; a time of 23:59 stands for no time.
    [[nodiscard]] std::optional<std::string> dueText(const QuickAddPreview& preview) const;
    // "Unit 3 test · to Chemistry · Oct 14 · test · high priority · 1h 30m", or the error.
    [[nodiscard]] std::string summary(const QuickAddPreview& preview) const;
};

}  // namespace talvor
