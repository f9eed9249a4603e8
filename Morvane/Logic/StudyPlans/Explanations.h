#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "Morvane/JSON/JS.h"
#include "Morvane/Model/PlannerData.h"

// The message that explains an accepted study plan: a plain-text title and an HTML reason in
// which only the parent's title is escaped.
namespace morvane::StudyPlans {

struct Explanation {
    std::string title;
    std::string reason;
    friend bool operator==(const Explanation&, const Explanation&) = default;
};

// "3 study sessions added"; "Estimated 3h for <title>, split across the days before it's due."
[[nodiscard]] Explanation addedExplanation(JS::Operand parent, std::int64_t count, const PlannerData& data);

// "3 study sessions added and scheduled"; dueShort goes into the reason unescaped, as the
// caller formats it.
[[nodiscard]] Explanation scheduledExplanation(JS::Operand parent, std::int64_t count, std::int64_t placed,
                                               std::string_view dueShort, const PlannerData& data);

// String(value) for HTML: & < > " escaped in that order, ' kept; no value and null give "".
[[nodiscard]] std::string esc(JS::Operand value);

}  // namespace morvane::StudyPlans
