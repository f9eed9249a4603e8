#include "Shared/CachedDateFormat.h"

#include <gtest/gtest.h>

#include <unicode/simpletz.h>

#include <memory>
#include <string>

namespace talvor {
namespace {

std::unique_ptr<icu::DateFormat> shortTime(const icu::Locale& locale) {
    return std::unique_ptr<icu::DateFormat>(icu::DateFormat::createTimeInstance(icu::DateFormat::kShort, locale));
}

// What a format made afresh says.
std::string fresh(double millis, const icu::Locale& locale, const icu::TimeZone& zone) {
    std::unique_ptr<icu::DateFormat> format = shortTime(locale);
    format->setTimeZone(zone);
    icu::UnicodeString text;
    format->format(millis, text);
    std::string utf8;
    text.toUTF8String(utf8);
    return utf8;
}

// One kept format asked in turn for other locales and zones, one of them a zone of the same name
// with other rules, answers as a fresh one would each time.
TEST(CachedDateFormat, AnswersAsAFreshFormatWhateverTheLocaleAndZoneBefore) {
    const double at = 1765800000000.0;  // 2025-12-15 12:00 UTC
    const std::unique_ptr<icu::TimeZone> utc(icu::TimeZone::createTimeZone("UTC"));
    const std::unique_ptr<icu::TimeZone> tokyo(icu::TimeZone::createTimeZone("Asia/Tokyo"));
    const icu::SimpleTimeZone shifted(90 * 60 * 1000, "UTC");  // named UTC, 90 minutes ahead
    struct Case {
        const char* locale;
        const icu::TimeZone* zone;
    };
    const Case cases[] = {{"en_US", utc.get()},   {"en_US", utc.get()}, {"en_US", tokyo.get()},
                          {"de_DE", tokyo.get()}, {"en_US", &shifted},  {"en_US", utc.get()}};
    CachedDateFormat kept(&shortTime);
    for (const Case& c : cases) {
        const icu::Locale locale(c.locale);
        EXPECT_EQ(kept.format(at, locale, *c.zone), fresh(at, locale, *c.zone)) << c.locale;
    }
    EXPECT_NE(fresh(at, icu::Locale("en_US"), *utc), fresh(at, icu::Locale("en_US"), shifted));
}

}  // namespace
}  // namespace talvor
