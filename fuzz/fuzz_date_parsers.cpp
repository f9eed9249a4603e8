// Any bytes give a time or NaN from both date parsers, never a crash. The legacy parser's time is
// a whole number within the range of time values; JSDate.parse's is whole, unclipped. Each time
// then goes through the local fields, day keys, steps and text of the zone. JSDate.parse reads
// a text alike with and without a final line terminator.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include <unicode/timezone.h>

#include "Morvane/Logic/Dates/JSDate.h"
#include "Morvane/Logic/Dates/JSTime.h"
#include "Morvane/Logic/Dates/V8DateParser.h"

namespace {

const morvane::JSDate& datesIn(int which) {
    static const auto make = [](const char* id) {
        const std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(id));
        return morvane::JSDate(*zone);
    };
    static const morvane::JSDate zones[] = {make("America/New_York"), make("Australia/Lord_Howe"), make("UTC")};
    return zones[which];
}

void exercise(const morvane::JSDate& dates, double t) {
    const auto fields = dates.fields(t);
    if (std::isfinite(t) && std::fabs(t) <= 8.64e15 && !fields) std::abort();
    (void)dates.dayKey(t);
    (void)dates.localStamp(dates.addDays(t, 1));
    (void)dates.startOfDay(t);
    (void)morvane::JSDate::isoString(t);
    (void)morvane::JSTime::startOfWeek(t, 1, dates);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const morvane::JSDate& dates = datesIn(size % 3);

    const double legacy = morvane::V8DateParser::parse(text, dates);
    if (!std::isnan(legacy) && (legacy != std::trunc(legacy) || std::fabs(legacy) > 8.64e15)) std::abort();
    exercise(dates, legacy);

    const double iso = dates.parse(text);
    if (!std::isnan(iso) && iso != std::trunc(iso)) std::abort();
    exercise(dates, iso);

    // The stored forms skip the patterns; a final line terminator keeps the reading but sends
    // the text through them.
    const unsigned char last = size ? data[size - 1] : 0;
    if (last > ' ' && last < 0x7F) {
        const double patterned = dates.parse(std::string(text) + "\n");
        if (!(patterned == iso || (std::isnan(patterned) && std::isnan(iso)))) std::abort();
    }
    return 0;
}
