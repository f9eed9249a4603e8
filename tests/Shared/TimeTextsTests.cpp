#include "Shared/TimeTexts.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace talvor {
namespace {

// The kept formats answer for the locale, zone and skeleton of each ask, whatever was asked
// before: one skeleton's format is never another's, nor a zone's another zone's.
TEST(TimeTexts, EachAskAnswersForItsOwnLocaleZoneAndSkeleton) {
    const double at = 1765800000000.0;  // 2025-12-15 12:00 UTC, a Monday
    const std::unique_ptr<icu::TimeZone> utc(icu::TimeZone::createTimeZone("UTC"));
    const std::unique_ptr<icu::TimeZone> tokyo(icu::TimeZone::createTimeZone("Asia/Tokyo"));
    const icu::Locale us("en_US"), de("de_DE");
    struct Case {
        const char* skeleton;  // none: the short time
        const icu::Locale& locale;
        const icu::TimeZone& zone;
        std::string text;
    };
    const Case cases[] = {
        {nullptr, us, *utc, "12:00\u202FPM"},  {"EEEMMMd", us, *utc, "Mon, Dec 15"},
        {"MMMd", us, *utc, "Dec 15"},          {"EEEMMMd", us, *utc, "Mon, Dec 15"},
        {nullptr, de, *tokyo, "21:00"},        {"EEEEMMMd", de, *tokyo, "Montag, 15. Dez."},
        {nullptr, us, *tokyo, "9:00\u202FPM"}, {"MMMd", us, *utc, "Dec 15"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.skeleton ? c.skeleton : "short time");
        EXPECT_EQ(c.skeleton ? TimeTexts::skeleton(at, c.skeleton, c.locale, c.zone)
                             : TimeTexts::shortTime(at, c.locale, c.zone),
                  c.text);
    }
}

}  // namespace
}  // namespace talvor
