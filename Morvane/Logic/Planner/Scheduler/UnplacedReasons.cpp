#include <algorithm>
#include <unordered_set>

#include "Morvane/JSON/JS.h"
#include "Morvane/JSON/JSNumber.h"
#include "Morvane/Logic/Planner/PlanSupport/PlanConfig.h"
#include "Morvane/Logic/Planner/PlanSupport/PlanData.h"
#include "Morvane/Logic/Planner/PlanSupport/PlanFormat.h"
#include "Morvane/Logic/Planner/Scheduler/PlanScheduler.h"
#include "Morvane/Model/RecordReading.h"

namespace morvane::PlanScheduler {

std::string unplacedReason(const JSONValue& entry, const PlannerData& data) {
    const PlanConfig config(data);
    const std::string capText = PlanFormat::dur(config.dailyCapMins());
    const std::string minText = PlanFormat::dur(config.sessionMin());
    const double dueDays = JS::toNumber(entry["dueDays"]);
    const std::string code = record::text(entry["code"]).value_or("");
    if (code == "past") {
        return "it was due " + (dueDays == -1 ? std::string("yesterday") : jsNumberString(-dueDays) + " days ago") +
               ", so today is the only day left for it, and today's study time is over.";
    }
    if (code == "today") {
        return dueDays == 0 ? "it's due today, and today's study time is over."
                            : "it's tomorrow, so today was the only day to study, and today's study time is over.";
    }
    if (code == "cap") return "every day before it is already at your " + capText + " daily cap.";
    if (code == "windows") {
        return "the days before it are full. What's left is either over your " + capText +
               " daily cap or in gaps shorter than " + minText + ".";
    }
    if (code == "fragment") return "the leftover was too short for its own session.";
    return "there wasn't enough room before it's due.";
}

JSONValue::Array crammedItems(const JSONObject& plan, const PlannerData& data) {
    JSONValue::Array result;
    std::unordered_set<JS::Key> seen;
    const auto add = [&](const JSONValue& value) {
        const auto type = value["type"];
        if (!value.isObject() || !type || !type->stringValue()) return;
        if (std::ranges::none_of(cramTypes, [&](std::string_view t) { return text::equal(t, *type->stringValue()); })) {
            return;
        }
        if (!seen.emplace(value["id"], static_cast<std::int64_t>(seen.size()) + 1).second) return;
        result.push_back(value);
    };
    for (const JSONValue& entry : record::elements(plan["unplaced"])) {
        if (const auto assignment = entry["assignment"]) add(*assignment);
    }
    for (const JSONValue& session : record::elements(plan["sessions"])) {
        const auto sittings = session["sittings"];
        if (!JS::truthy(sittings) || !(JS::toNumber(sittings) > 1)) continue;
        if (const auto assignment = asgnValue(data, session["assignmentId"])) add(*assignment);
    }
    return result;
}

}  // namespace morvane::PlanScheduler
