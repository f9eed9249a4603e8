#pragma once

#include <optional>
#include <string>

#include "Morvane/JSON/Text.h"

namespace morvane {

// One span of a day in minutes from local midnight: a study window, busy time or free time.
// Only spans with e > s mean anything; the operations that build blocks drop the others.
struct PlanBlock {
    double s = 0;
    double e = 0;
    std::optional<std::string> label;

    // Spans equal as doubles (a NaN never equals) and labels both absent or equal texts.
    friend bool operator==(const PlanBlock& a, const PlanBlock& b) {
        if (!(a.s == b.s && a.e == b.e) || a.label.has_value() != b.label.has_value()) return false;
        return !a.label || text::equal(*a.label, *b.label);
    }
};

}  // namespace morvane
