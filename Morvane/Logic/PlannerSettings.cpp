#include "Morvane/Logic/PlannerSettings.h"

#include "Morvane/JSON/JS.h"

namespace morvane::PlannerSettings {

const JSONObject& defaults() {
    static const JSONObject table = {
        {"sessionMax", 50}, {"sessionMin", 20}, {"breakMins", 10},   {"dailyCapMins", 180},
        {"horizonDays", 7}, {"bufferMins", 15}, {"testLeadDays", 7},
    };
    return table;
}

const JSONValue& defaultWindows() {
    static const JSONValue table = [] {
        const auto day = [](const char* start, const char* end) {
            return JSONValue(JSONValue::Array{JSONObject{{"start", start}, {"end", end}}});
        };
        return JSONValue(JSONValue::Array{
            day("10:00", "17:00"),  // Sunday
            day("16:00", "21:00"),
            day("16:00", "21:00"),
            day("16:00", "21:00"),
            day("16:00", "21:00"),
            day("16:00", "20:00"),  // Friday
            day("10:00", "17:00"),
        });
    }();
    return table;
}

JSONObject cfg(const PlannerData& data) {
    const JSONValue settings = data.settings();
    const auto planning = settings["planning"];
    const JSONValue base(defaults());
    if (JS::truthy(planning)) return JS::assign({base, planning});
    return JS::assign({base});
}

double cfgNumber(const PlannerData& data, std::string_view key) {
    return JS::toNumber(cfg(data)[key]);
}

bool feat(const PlannerData& data, std::string_view name) {
    const JSONValue settings = data.settings();
    const auto features = settings["features"];
    if (!JS::truthy(features)) return true;
    return !JS::strictEquals((*features)[name], JSONValue(false));
}

JSONValue::Array studyWindows(const PlannerData& data) {
    const JSONValue settings = data.settings();
    if (auto stored = settings["studyWindows"]) {
        if (auto days = stored->arrayValue(); days && days->size() == 7) return *days;
    }
    return *defaultWindows().arrayValue();
}

}  // namespace morvane::PlannerSettings
