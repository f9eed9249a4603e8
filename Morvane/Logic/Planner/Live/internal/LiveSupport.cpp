/*
 * Supports plan edits that place or look up single sessions: it gathers the busy blocks of a day,
 * writes the fields of a session placed by hand and finds a session by its text id. The reading
 * functions work on const data and hand back fresh lists, while the placement changes only the
 * session object it is given.
 */
#include "Morvane/Logic/Planner/Live/internal/LiveSupport.h"

#include "Morvane/Logic/Planner/Availability/PlanAvailability.h"
#include "Morvane/Logic/Planner/PlanSupport/PlanData.h"
#include "Morvane/Logic/PlannerLogic.h"
#include "Morvane/Model/RecordReading.h"

namespace morvane::PlanLive {

std::vector<PlanBlock> overlapCandidates(double day, std::string_view dayKey, std::optional<std::string_view> exceptId,
                                         const JSONValue::Array& sessions, const PlannerData& data,
                                         const JSDate& dates) {
    // `day` selects calendar and commitment blocks while `dayKey` selects sessions, so both must
    // name the same day. The joined list is neither sorted nor merged here.
    std::vector<PlanBlock> blocks = PlanAvailability::calendarBlocksFor(day, data, dates);
    const std::vector<PlanBlock> commitments = PlanAvailability::commitmentBlocksFor(day, data, dates);
    blocks.insert(blocks.end(), commitments.begin(), commitments.end());
    for (const JSONValue& s : sessions) {
        if (!s.isObject() || !record::isText(s["dayKey"], dayKey)) continue;
        // A session whose assignment no longer exists takes up no time.
        if ((exceptId && record::isText(s["id"], *exceptId)) || !asgnValue(data, s["assignmentId"])) continue;
        PlanBlock block{JS::toNumber(s["start"]), JS::toNumber(s["end"]), std::nullopt};
        // A null title leaves the label absent; converting it would give the text "null".
        if (const auto title = s["title"]; title && !title->isNull()) block.label = JS::toString(title);
        blocks.push_back(std::move(block));
    }
    return blocks;
}

void placeByHand(JSONObject& session, std::string_view dayKey, double start, double minutes,
                 const std::vector<std::string>& overlaps) {
    session.set("dayKey", dayKey);
    session.set("start", start);
    session.set("end", start + minutes);
    session.set("minutes", minutes);
    session.set("manual", true);
    session.set("sittings", 1);
    JSONValue::Array accepted;
    for (const std::string& name : overlaps) accepted.push_back(JSONValue(name));
    // Passing no value clears the list left by an earlier placement.
    session.set("overlapOk", accepted.empty() ? std::nullopt : std::optional(JSONValue(std::move(accepted))));
}

std::optional<FoundSession> findByTextId(const PlannerData& data, std::string_view id) {
    if (!hasPlanArray(data)) return std::nullopt;
    FoundSession found{planSessions(data), 0};
    const auto at = PlannerLogic::indexOfId(id, found.sessions);
    if (!at) return std::nullopt;
    found.at = *at;
    return found;
}

}  // namespace morvane::PlanLive
