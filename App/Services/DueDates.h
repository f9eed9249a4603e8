#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string_view>

#include "Morvane/Logic/Dates/ICUTimeZone.h"

namespace morvane {
class ZoneOffsets;
}

namespace talvor {

// The page's due dates read in one zone: RFC 3339 with or without a fraction, else a local
// wall-clock time in the zone ("yyyy-MM-dd'T'HH:mm:ss.SSS", "…:ss", "…HH:mm", "yyyy-MM-dd"),
// the whole text or none. A local time that a clock change skips moves forward and one it
// repeats is its first occurrence, as in JavaScript.
class DueReader {
public:
    using Instant = std::chrono::system_clock::time_point;

    explicit DueReader(const icu::TimeZone& zone);
    ~DueReader();

    [[nodiscard]] std::optional<Instant> parse(std::string_view text) const;
    // False at 23:59 local time (the page's "no time").
    [[nodiscard]] bool hasTime(Instant due) const;

private:
    std::shared_ptr<const morvane::ZoneOffsets> offsets_;
};

}  // namespace talvor
