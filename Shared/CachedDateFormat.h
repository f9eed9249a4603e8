#pragma once

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace talvor {

// One ICU date format, kept while it is asked for in the locale and zone it was made for: made
// afresh, a format costs a millisecond or more, and the menu-bar panel asks each second.
class CachedDateFormat {
public:
    using Make = std::function<std::unique_ptr<icu::DateFormat>(const icu::Locale&)>;

    explicit CachedDateFormat(Make make) : make_(std::move(make)) {}

    // `millis` since 1970 in `locale` and `zone`; empty when ICU cannot make the format.
    std::string format(double millis, const icu::Locale& locale, const icu::TimeZone& zone) {
        if (!format_ || locale_ != locale.getName() || !(*zone_ == zone) || !zone_->hasSameRules(zone)) {
            format_ = make_(locale);
            if (!format_) return "";
            format_->setTimeZone(zone);
            locale_ = locale.getName();
            zone_.reset(zone.clone());
        }
        icu::UnicodeString text;
        format_->format(millis, text);
        std::string utf8;
        text.toUTF8String(utf8);
        return utf8;
    }

private:
    Make make_;
    std::unique_ptr<icu::DateFormat> format_;
    std::string locale_;
    std::unique_ptr<icu::TimeZone> zone_;
};

}  // namespace talvor
