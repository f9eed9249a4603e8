/*
 * Rewrites grade settings and archived records in place, taking what they lack from the built-in
 * legacy profile. normalizeData first settles the shape of the settings, then fills in or repairs
 * their "gpa", then goes through the archived records, and last compares both with copies taken on
 * entry. hasOldLegacySignature and repair belong together: repair has to change something the test
 * looks at, here "rounding", or a repaired profile would match again on the next run.
 */
#include "Morvane/Logic/GPAEngine/GradeSettingsRepair.h"

#include <string_view>

#include "Morvane/JSON/Text.h"
#include "Morvane/Logic/GPAEngine/GradingProfile.h"

namespace morvane::GPAEngine {
namespace {

using Property = OptionalRef<const JSONValue>;

bool objectOrArray(Property value) {
    return value && (value->isObject() || value->isArray());
}

// A course type that is absent gives no number, which reads as NaN and equals neither 0.33 nor
// 0.67, so a profile without honors or AP fails the signature test.
double bonusOf(const JSONValue& courseTypes, std::string_view id) {
    const auto type = courseTypes[id];
    return JS::toNumber(JS::truthy(type) ? (*type)["bonus"] : Property());
}

// The legacy scale as an earlier version stored it: rounding up, honors 0.33, AP 0.67.
bool hasOldLegacySignature(Property profile) {
    if (!profile || !profile->isObject() || profile->objectValue()->isEmpty()) return false;
    const auto rounding = (*profile)["rounding"];
    if (!rounding || !(*rounding == JSONValue("up"))) return false;
    const auto courseTypes = (*profile)["courseTypes"];
    if (!JS::truthy(courseTypes)) return false;
    return bonusOf(*courseTypes, "honors") == 0.33 && bonusOf(*courseTypes, "ap") == 0.67;
}

// Keys already present keep their place.
void repair(JSONValue& profile, const JSONValue& legacy) {
    JSONObject& object = *profile.mutableObject();
    // Rounding and letters move together because the legacy minimums sit on half points and expect
    // an unrounded percentage: 89.2 stays under 89.5 and is a B+, while rounding up would make it
    // 90, an A-. Id, name, course types and caps are left as they were.
    for (std::string_view key : {"rounding", "letters", "version"})
        object.set(key, std::optional<JSONValue>(legacy[key]));
    object.set("repairedRounding", true);
}

JSONValue carriedOverSettings(const JSONValue& legacy) {
    JSONValue custom = legacy;
    custom.mutableObject()->set("id", "custom");
    custom.mutableObject()->set("hidden", false);
    // Mode "custom" makes resolve return this copy before it looks at any location, so the
    // location fields can stay blank.
    return JSONObject{{"mode", "custom"},   {"country", ""}, {"region", ""},
                      {"district", ""},     {"school", ""},  {"custom", std::move(custom)},
                      {"carriedOver", true}};
}

bool hasPositiveLength(const JSONValue& value) {
    if (const auto array = value.arrayValue()) return !array->empty();
    if (const auto text = value.stringValue()) return !text->empty();
    return false;
}

}  // namespace

bool normalizeData(JSONValue& settings, JS::Operand grades, JSONValue& archived) {
    const JSONValue settingsBefore = settings;
    const JSONValue archivedBefore = archived;

    if (!JS::truthy(settings) || !(settings.isObject() || settings.isArray())) settings = JSONObject();
    const JSONValue& legacy = builtinProfile("legacy-v1");
    // Grades count only when they have entries, so an empty object does not move a student onto
    // the legacy scale unless archived data exists.
    const bool dataPresent = (JS::truthy(grades) && !JS::assignEntries(grades).empty()) || hasPositiveLength(archived);

    if (JSONObject* object = settings.mutableObject()) {
        const auto gpa = (*object)["gpa"];
        if (dataPresent && (!JS::truthy(gpa) || !objectOrArray(gpa))) object->set("gpa", carriedOverSettings(legacy));
        if (JSONValue* current = object->mutableValue("gpa"); current && current->isObject()) {
            if (JSONValue* custom = current->mutableMember("custom");
                custom && JS::truthy(*custom) && hasOldLegacySignature(Property(custom))) {
                repair(*custom, legacy);
            }
        }
    }

    if (JSONValue::Array* records = archived.mutableArray()) {
        for (JSONValue& record : *records) {
            if (!record.isObject() || !JS::truthy(record["gpaProfileInferred"])) continue;
            // A match proves the snapshot is a non-empty object, so the member can be dereferenced
            // for repair.
            if (hasOldLegacySignature(record["gpaProfileSnapshot"]))
                repair(*record.mutableMember("gpaProfileSnapshot"), legacy);
        }
        for (JSONValue& record : *records) {
            JSONObject* object = record.mutableObject();
            if (!object || JS::truthy((*object)["gpaProfileSnapshot"])) continue;
            object->set("gpaProfileId", std::optional<JSONValue>(legacy["id"]));
            object->set("gpaProfileVersion", std::optional<JSONValue>(legacy["version"]));
            object->set("gpaProfileSnapshot", legacy);
            // The mark lets later runs tell this assumed snapshot from one stored with the record;
            // only marked ones are repaired.
            object->set("gpaProfileInferred", true);
        }
    }

    return !(settings == settingsBefore) || !(archived == archivedBefore);
}

}  // namespace morvane::GPAEngine
