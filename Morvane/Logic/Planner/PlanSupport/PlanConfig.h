#pragma once

#include <string_view>

#include "Morvane/JSON/JSONObject.h"
#include "Morvane/Model/PlannerData.h"

namespace morvane {

// The planning settings as stored over the built-in defaults, with no bound and no fallback
// of its own: a text, 0 or a negative value comes through, and each reader applies its own.
struct PlanConfig {
    JSONObject raw;

    explicit PlanConfig(const PlannerData& data);

    // Number() of the value under the key: absent NaN, null 0, "45" 45, an object NaN.
    [[nodiscard]] double num(std::string_view key) const;

    [[nodiscard]] double bufferMins() const { return num("bufferMins"); }
    [[nodiscard]] double sessionMin() const { return num("sessionMin"); }
    [[nodiscard]] double sessionMax() const { return num("sessionMax"); }
    [[nodiscard]] double dailyCapMins() const { return num("dailyCapMins"); }
    [[nodiscard]] double breakMins() const { return num("breakMins"); }
    [[nodiscard]] double horizonDays() const { return num("horizonDays"); }
    [[nodiscard]] double testLeadDays() const { return num("testLeadDays"); }
};

}  // namespace morvane
