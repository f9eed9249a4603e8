#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "Shared/SnapshotDecoding.h"

namespace talvor {

// The widget feed's records that the application also reads from the page.
struct WidgetData {
    struct Streak {
        std::int64_t count = 0;
        std::int64_t best = 0;
        decoding::Text lastDate;
        // Day key ("2025-03-07") to 1 (counted) or 2 (a freeze covered it).
        std::map<std::string, std::int64_t> hist;
        decoding::Text freezeNext;

        // Every key is required.
        static Streak decode(const morvane::JSONObject& object);
        friend bool operator==(const Streak&, const Streak&) = default;
    };
};

}  // namespace talvor
