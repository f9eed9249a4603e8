#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "Morvane/Logic/Planner/Live/PlanLive.h"
#include "Morvane/Logic/Planner/PlanSupport/PlanOutcome.h"

// What several live edits share.
namespace morvane::PlanLive {

// A session's "id", null when it has none: how edits report and remember sessions.
[[nodiscard]] inline JSONValue idOrNull(const JSONValue& session) {
    const auto id = session["id"];
    return id ? JSONValue(*id) : JSONValue(nullptr);
}

// "s" unless exactly one.
[[nodiscard]] inline std::string plural(std::size_t n) { return n == 1 ? "" : "s"; }

// The warning of a relocation that placed nothing.
[[nodiscard]] inline PlanNotice noFreeTime(std::size_t stuck) {
    return PlanToast{stuck == 1 ? "There\u2019s no free time for it before it\u2019s due"
                                : "There\u2019s no free time for these before they\u2019re due",
                     "warn"};
}

// The undo of a relocation: the saved keys back, then a sort; no notice.
[[nodiscard]] PlanOutcome::Undo relocationUndo(std::vector<Prev> prev);

}  // namespace morvane::PlanLive
