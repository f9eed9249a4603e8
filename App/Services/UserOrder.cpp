#include "App/Services/UserOrder.h"

#include <memory>

#include <unicode/coll.h>
#include <unicode/locid.h>

#include "Morvane/ICUSupport.h"

namespace talvor {

bool sortsBeforeForUser(std::string_view a, std::string_view b) {
    icu::Collator& collator = morvane::icusupport::perThread("the user's collator", [](UErrorCode& status) {
        // The C locale reaches ICU as "en_US_POSIX", whose collation is ASCII order, case first:
        // the root collation stands in for it.
        const icu::Locale& locale = icu::Locale::getDefault();
        std::unique_ptr<icu::Collator> made(icu::Collator::createInstance(
            std::string_view(locale.getName()) == "en_US_POSIX" ? icu::Locale::getRoot() : locale, status));
        if (made) made->setStrength(icu::Collator::SECONDARY);
        return made;
    });
    return morvane::icusupport::compare(collator, a, b) < 0;
}

}  // namespace talvor
