#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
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

// The busy time a session placed by hand may overlap on a day: calendar blocks, commitments,
// then the day's sessions of existing assignments other than `exceptId`, labelled by title.
[[nodiscard]] std::vector<PlanBlock> overlapCandidates(double day, std::string_view dayKey,
                                                       std::optional<std::string_view> exceptId,
                                                       const JSONValue::Array& sessions, const PlannerData& data,
                                                       const JSDate& dates);

// Writes a session placed by hand at a time of the student's choice: "dayKey", "start", "end",
// "minutes", "manual" true, "sittings" 1, and "overlapOk" holding what it overlaps (removed when
// it overlaps nothing).
void placeByHand(JSONObject& session, std::string_view dayKey, double start, double minutes,
                 const std::vector<std::string>& overlaps);

// The plan's sessions and the position of the first object whose "id" is this text; none
// without a plan object or such a session.
struct FoundSession {
    JSONValue::Array sessions;
    std::size_t at = 0;
};
[[nodiscard]] std::optional<FoundSession> findByTextId(const PlannerData& data, std::string_view id);

// "s" unless exactly one.
[[nodiscard]] inline std::string plural(std::size_t n) {
    return n == 1 ? "" : "s";
}

// The warning of a relocation that placed nothing.
[[nodiscard]] inline PlanNotice noFreeTime(std::size_t stuck) {
    return PlanToast{stuck == 1 ? "There\u2019s no free time for it before it\u2019s due"
                                : "There\u2019s no free time for these before they\u2019re due",
                     "warn"};
}

// The undo of a relocation: the saved keys back, then a sort; no notice.
[[nodiscard]] PlanOutcome::Undo relocationUndo(std::vector<Prev> prev);

}  // namespace morvane::PlanLive
