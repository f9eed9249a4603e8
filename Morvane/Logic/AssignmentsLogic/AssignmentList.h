#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "Morvane/JSON/JSONValue.h"
#include "Morvane/Logic/PlannerContext.h"
#include "Morvane/Model/PlannerData.h"

// The assignment list: its named filters, the search over titles, class names,
// descriptions and class notes, the six counts, and what an empty list says.
// Entries are the document's own values; nothing here changes the document.
namespace morvane::AssignmentsLogic {

inline constexpr std::array<std::string_view, 6> filters = {"pending",  "overdue",   "today",
                                                            "tomorrow", "completed", "all"};

struct Counts {
    std::int64_t total = 0;
    std::int64_t pending = 0;
    std::int64_t overdue = 0;
    std::int64_t today = 0;
    std::int64_t tomorrow = 0;
    std::int64_t completed = 0;
    friend bool operator==(const Counts&, const Counts&) = default;
};

enum class EmptyAction { none, newAssignment, addClass };

struct EmptyState {
    std::string title;
    std::string message;
    EmptyAction action = EmptyAction::none;
    friend bool operator==(const EmptyState&, const EmptyState&) = default;
};

// The entries a filter and a search select, open ones first, each group by due time.
// "pending", "overdue", "today" and "tomorrow" (exactly so written) list one entry per
// recurring series; "completed", "all" and any other text list every occurrence and do
// not filter beyond "completed". The search is lower-cased but not trimmed.
[[nodiscard]] JSONValue::Array filtered(const PlannerData& data, std::string_view filter, std::string_view search,
                                        const PlannerContext& context);

// Over every entry of "assignments", every occurrence of a series included;
// pending + completed == total.
[[nodiscard]] Counts counts(const PlannerData& data, const PlannerContext& context);

[[nodiscard]] EmptyState emptyState(const PlannerData& data, std::string_view search);

// String.prototype.includes: a literal run of UTF-16 code units, no case folding or
// normalisation ("É" precomposed does not contain "E" + U+0301); "" is in every text.
[[nodiscard]] bool jsIncludes(std::string_view text, std::string_view search);

}  // namespace morvane::AssignmentsLogic
