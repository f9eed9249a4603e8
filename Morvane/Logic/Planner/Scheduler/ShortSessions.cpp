#include "Morvane/Logic/Planner/Scheduler/ShortSessions.h"

#include <algorithm>
#include <unordered_map>

#include "Morvane/Logic/Planner/PlanSupport/PlanJS.h"
#include "Morvane/Logic/Planner/Scheduler/SessionCounts.h"

namespace morvane::PlanScheduler {

std::optional<std::size_t> dayIndex(const std::vector<Day>& days, JS::Operand key) {
    const JSONValue* value = key.get();
    if (!value || !value->stringValue()) return std::nullopt;
    for (std::size_t i = 0; i < days.size(); ++i) {
        if (text::equal(days[i].key, *value->stringValue())) return i;
    }
    return std::nullopt;
}

void absorbShortSessions(JSONValue::Array& sessions, std::vector<Day>& days, const PlanConfig& config) {
    const double sessionMin = config.sessionMin(), breakMins = config.breakMins();
    const double limitMinutes = sessionMin + config.sessionMax();
    for (std::size_t i = sessions.size(); i-- > 0;) {
        const JSONValue s = sessions[i];
        const double m = JS::toNumber(s["minutes"]);
        if (!(m < sessionMin)) continue;
        for (std::size_t j = 0; j < sessions.size(); ++j) {
            if (j == i) continue;
            const JSONValue& t = sessions[j];
            if (!JS::strictEquals(t["assignmentId"], s["assignmentId"]) ||
                !(JS::toNumber(t["minutes"]) + m <= limitMinutes)) {
                continue;
            }
            const auto tDay = dayIndex(days, t["dayKey"]);
            if (!tDay) continue;
            const bool same = JS::strictEquals(t["dayKey"], s["dayKey"]);
            if (!same && days[*tDay].used + m > days[*tDay].cap) continue;
            const double ts = JS::toNumber(t["start"]);
            const double te = JS::toNumber(t["end"]);
            const auto& orig = days[*tDay].freeOrig;
            const auto window = std::ranges::find_if(orig, [&](const PlanBlock& b) { return b.s <= ts && b.e >= te; });
            if (window == orig.end()) continue;
            std::optional<double> following;
            for (const JSONValue& other : sessions) {
                const double start = JS::toNumber(other["start"]);
                if (JS::strictEquals(other["dayKey"], t["dayKey"]) && start >= te &&
                    (!following || start < *following)) {
                    following = start;
                }
            }
            const double limit = following ? PlanJS::min(window->e, *following - breakMins) : window->e;
            if (!(te + m <= limit)) continue;
            JSONObject& grown = *sessions[j].mutableObject();
            grown.set("end", te + m);
            grown.set("minutes", JS::toNumber(grown["minutes"]) + m);
            if (!same) {
                days[*tDay].used += m;
                if (const auto sDay = dayIndex(days, s["dayKey"])) days[*sDay].used -= m;
            }
            sessions.erase(sessions.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    }
}

void dropFragments(JSONValue::Array& sessions, std::vector<Day>& days, const std::vector<Item>& items,
                   JSONValue::Array& unplaced, const PlanConfig& config) {
    const double sessionMin = config.sessionMin();
    std::unordered_map<std::string, JSONValue, text::Hash, text::Equal> byId;
    for (const Item& item : items) byId.insert_or_assign(item.id, item.a);
    for (std::size_t i = sessions.size(); i-- > 0;) {
        const JSONValue s = sessions[i];
        const double m = JS::toNumber(s["minutes"]);
        if (!(m < sessionMin)) continue;
        JSONValue::Array mine;
        for (const JSONValue& other : sessions) {
            if (JS::strictEquals(other["assignmentId"], s["assignmentId"])) mine.push_back(other);
        }
        mine = sortedSessions(mine);
        // The only or the latest session of an assignment may stay short.
        if (mine.size() == 1 || JS::strictEquals(mine.back()["id"], s["id"])) continue;
        const auto a = byId.find(JS::toString(s["assignmentId"]));
        if (a == byId.end()) continue;
        const auto entry = std::ranges::find_if(unplaced, [&](const JSONValue& e) {
            const auto assignment = e["assignment"];
            return assignment && JS::strictEquals((*assignment)["id"], a->second["id"]);
        });
        if (entry != unplaced.end()) {
            JSONObject& grown = *entry->mutableObject();
            grown.set("minutes", JS::toNumber(grown["minutes"]) + m);
        } else {
            unplaced.push_back(
                JSONObject{{"assignment", a->second}, {"minutes", m}, {"code", "fragment"}, {"suggest", JSONValue()}});
        }
        if (const auto day = dayIndex(days, s["dayKey"])) days[*day].used -= m;
        sessions.erase(sessions.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

}  // namespace morvane::PlanScheduler
