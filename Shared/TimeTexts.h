#pragma once

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>

#include <memory>
#include <string>
#include <string_view>

// The texts of a moment in the student's locale and zone, as ICU writes them: the program's and
// the widgets' one home for date and time formats. Each takes milliseconds since 1970 and keeps
// its format per thread while the locale and zone stay (made afresh, a format costs a
// millisecond or more, and the panel and the widgets ask each second).
namespace talvor::TimeTexts {

// The short time of day: "3:05 PM" in en-US, "15:05" in de-DE; empty when ICU has no format.
[[nodiscard]] std::string shortTime(double millis, const icu::Locale& locale, const icu::TimeZone& zone);

// The locale's own pattern for an ICU skeleton: "EEEMMMd" -> "Tue, Mar 4" in en-US,
// "Di., 4. März" in de-DE; empty when ICU has no pattern.
[[nodiscard]] std::string skeleton(double millis, std::string_view skeleton, const icu::Locale& locale,
                                   const icu::TimeZone& zone);

// The formats themselves, for a reader that keeps its own and says why one is missing: none
// when ICU has no data, `status` set by the skeleton's.
[[nodiscard]] std::unique_ptr<icu::DateFormat> shortTimeFormat(const icu::Locale& locale);
[[nodiscard]] std::unique_ptr<icu::DateFormat> skeletonFormat(std::string_view skeleton, const icu::Locale& locale,
                                                              UErrorCode& status);

}  // namespace talvor::TimeTexts
