/*
 * Saves chosen fields of a session before an edit and writes them back on undo. A key the session
 * lacked is saved as absent, so restoring also removes what the edit added.
 */
#include "Morvane/Logic/Planner/Live/PlanLive.h"
#include "Morvane/Logic/Planner/Live/internal/LiveSupport.h"
#include "Morvane/Logic/Planner/PlanSupport/PlanData.h"
#include "Morvane/Logic/Planner/Scheduler/PlanScheduler.h"

namespace morvane::PlanLive {

std::optional<JSONValue> Prev::value(std::string_view key) const {
    for (const auto& [name, saved] : fields) {
        if (name == key) return saved;
    }
    return std::nullopt;
}

Prev snapshot(const JSONValue& session, std::span<const std::string_view> keys) {
    Prev prev{idOrNull(session), {}};
    for (const std::string_view key : keys) prev.fields.emplace_back(std::string(key), session[key]);
    return prev;
}

void restoreSetEdit(JSONObject& session, const Prev& prev) {
    for (const auto& [key, value] : prev.fields) session.set(key, value);
    // Must follow the loop, which may just have put back a null or false "overlapOk".
    if (!JS::truthy(prev.value("overlapOk"))) session.set("overlapOk", std::nullopt);
}

void undoRelocate(const std::vector<Prev>& prev, PlannerData& data) {
    for (const Prev& p : prev) {
        JSONValue::Array sessions = planSessions(data);
        for (JSONValue& s : sessions) {
            // A session that had no id was saved with a null id, which does not match a missing
            // one, so it is passed over.
            if (!s.isObject() || !JS::strictEquals(s["id"], p.id)) continue;
            JSONObject& session = *s.mutableObject();
            for (const std::string_view key : moveKeys) session.set(key, p.value(key));
            const auto overlapOk = p.value("overlapOk");
            session.set("overlapOk", JS::truthy(overlapOk) ? overlapOk : std::nullopt);
            // The list is moved away here, so `s` and `session` must not be used afterwards; the
            // break also ends the loop over it.
            setPlanSessions(data, std::move(sessions));
            break;
        }
    }
    // Sorting waits until all sessions are back in place.
    editPlan(data, PlanScheduler::resortOrSort);
}

}  // namespace morvane::PlanLive
