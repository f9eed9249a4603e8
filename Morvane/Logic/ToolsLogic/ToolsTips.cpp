/*
 * Decides whether a page's tip is due and keeps track of the tips already seen in the settings.
 * seen works out the map without storing it; ensureSeen and dismiss write it to the planner. Each
 * change starts from a copy of the settings and stores it whole, so the other keys stay.
 */
#include "Morvane/Logic/ToolsLogic/ToolsTips.h"

#include "Morvane/JSON/JS.h"
#include "Morvane/Logic/ToolsLogic/ToolsSettings.h"
#include "Morvane/Model/RecordReading.h"
#include "Morvane/Model/ToolsContent.h"

namespace morvane::ToolsTips {
namespace {

// More assignments than this and the student is no newcomer: the main pages' tips count as seen.
constexpr std::size_t kNewcomerAssignments = 4;

bool tipsOff(const JSONObject& settings) {
    const auto show = settings["showTips"];
    // Only a stored false turns tips off; a missing value or one of another type leaves them on.
    return show && show->boolValue() == false;
}

}  // namespace

bool on(const PlannerData& data) { return !tipsOff(ToolsLogic::settingsObject(data)); }

JSONValue seen(const PlannerData& data, double now) {
    const JSONObject settings = ToolsLogic::settingsObject(data);
    if (const auto stored = settings["tipsSeen"]; JS::truthy(stored)) return *stored;
    JSONObject derived;
    // Five assignments mark the listed pages as seen at now; four leave the map empty.
    if (record::elements(data["assignments"]).size() > kNewcomerAssignments) {
        for (const std::string& page : ToolsContent::tipPages()) derived.set(page, now);
    }
    return derived;
}

bool ensureSeen(PlannerData& data, double now) {
    JSONObject settings = ToolsLogic::settingsObject(data);
    if (JS::truthy(settings["tipsSeen"])) return false;
    settings.set("tipsSeen", seen(data, now));
    ToolsLogic::storeSettings(std::move(settings), data);
    return true;
}

bool due(std::string_view page, const PlannerData& data, double now) {
    if (!ToolsContent::tips().contains(page)) return false;
    if (tipsOff(ToolsLogic::settingsObject(data))) return false;
    const JSONValue map = seen(data, now);
    return !(map.isObject() && JS::truthy(map[page]));
}

void dismiss(std::string_view page, PlannerData& data, double now) {
    // Starts from the derived map when none is stored, so pages that counted as seen still do
    // after this one is added.
    JSONValue map = seen(data, now);
    if (JSONObject* members = map.mutableObject()) members->set(page, now);
    JSONObject settings = ToolsLogic::settingsObject(data);
    settings.set("tipsSeen", std::move(map));
    ToolsLogic::storeSettings(std::move(settings), data);
}

void turnOff(PlannerData& data) {
    JSONObject settings = ToolsLogic::settingsObject(data);
    settings.set("showTips", false);
    ToolsLogic::storeSettings(std::move(settings), data);
}

void reset(PlannerData& data) {
    JSONObject settings = ToolsLogic::settingsObject(data);
    settings.set("showTips", true);
    // An empty object is truthy, so seen returns it as stored and does not mark the pages again
    // for a student with many assignments.
    settings.set("tipsSeen", JSONObject());
    ToolsLogic::storeSettings(std::move(settings), data);
}

}  // namespace morvane::ToolsTips
