/*
 * Builds ICU date formats and keeps them in thread-local caches, so no lock guards them and no
 * thread meets another's format. The text functions hand the moment, locale and zone to a
 * CachedDateFormat, which gets its format from the builder function it was constructed with. The
 * builders are also open to callers that keep a format of their own.
 */
#include "Shared/TimeTexts.h"

#include <map>

#include "Shared/CachedDateFormat.h"

namespace talvor::TimeTexts {

std::unique_ptr<icu::DateFormat> shortTimeFormat(const icu::Locale& locale) {
    return std::unique_ptr<icu::DateFormat>(icu::DateFormat::createTimeInstance(icu::DateFormat::kShort, locale));
}

std::unique_ptr<icu::DateFormat> skeletonFormat(std::string_view skeleton, const icu::Locale& locale,
                                                UErrorCode& status) {
    const icu::UnicodeString pattern =
        icu::UnicodeString::fromUTF8(icu::StringPiece(skeleton.data(), static_cast<int32_t>(skeleton.size())));
    return std::unique_ptr<icu::DateFormat>(icu::DateFormat::createInstanceForSkeleton(pattern, locale, status));
}

std::string shortTime(double millis, const icu::Locale& locale, const icu::TimeZone& zone) {
    static thread_local CachedDateFormat format(shortTimeFormat);
    return format.format(millis, locale, zone);
}

std::string skeleton(double millis, std::string_view skeleton, const icu::Locale& locale, const icu::TimeZone& zone) {
    // A handful of skeletons in all: one kept format each.
    static thread_local std::map<std::string, CachedDateFormat, std::less<>> formats;
    auto kept = formats.find(skeleton);
    if (kept == formats.end()) {
        // The builder outlives this call inside the map, so it owns a copy of the skeleton: the
        // caller's view may be gone when a new locale needs a new format.
        CachedDateFormat made([wanted = std::string(skeleton)](const icu::Locale& locale) {
            UErrorCode status = U_ZERO_ERROR;
            std::unique_ptr<icu::DateFormat> format = skeletonFormat(wanted, locale, status);
            return U_SUCCESS(status) ? std::move(format) : nullptr;
        });
        kept = formats.emplace(std::string(skeleton), std::move(made)).first;
    }
    return kept->second.format(millis, locale, zone);
}

}  // namespace talvor::TimeTexts
