/*
 * Reads profile JSON field by field and builds a Profile whose typed members and canonical JSON
 * agree. normalize calls one reader for each part; the readers replace unusable input with the
 * default profile's data or a fixed value, and normalize then writes the cleaned values, not the
 * raw ones, into the JSON. The letters and course types come first, since the JSON is assembled
 * from them. Id, name and version live only in the JSON, which is why their accessors read it.
 */
#include "Morvane/Logic/GPAEngine/GradingProfile.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "Morvane/JSON/JSStableSort.h"
#include "Morvane/JSON/Text.h"

namespace morvane::GPAEngine {
namespace {

using Property = OptionalRef<const JSONValue>;

// A count or bonus that reads as NaN or zero counts as 0 (so -0 becomes 0 as well).
double numberOrZero(Property value) {
    const double x = JS::toNumber(value);
    return std::isnan(x) || x == 0 ? 0 : x;
}

JSONValue truthyOr(Property value, JSONValue fallback) {
    return JS::truthy(value) ? *value : std::move(fallback);
}

std::vector<Letter> readLetters(const JSONValue& obj, const JSONValue& base) {
    const auto given = obj["letters"];
    // An empty list falls back to the default letters just as a missing one does, but a list whose
    // entries all have blank letters does not: it leaves the profile without bands.
    const bool usable = given && given->arrayValue() && !given->arrayValue()->empty();
    const JSONValue::Array& source = *(usable ? given : base["letters"])->arrayValue();

    std::vector<Letter> letters;
    for (const JSONValue& e : source) {
        const auto v = e["letter"];
        // The truthiness test comes before the conversion because a missing value would otherwise
        // turn into text and pass as a letter.
        std::string letter = JS::trim(JS::truthy(v) ? JS::toString(v) : std::string());
        if (letter.empty()) continue;
        letters.push_back({std::move(letter), numberOrZero(e["min"]), numberOrZero(e["points"])});
    }
    // Highest minimum first, since a band search takes the first minimum that is not above the
    // percentage. Minimums 80, 90, 70 become 90, 80, 70, and the next step turns the 70 into 0, so
    // that a percentage of 45 still finds a band. The sort is stable: of two equal minimums the
    // one given first stays ahead.
    letters = jsStableSorted(letters, [](const Letter& a, const Letter& b) { return b.min - a.min; });
    if (!letters.empty()) letters.back().min = 0;
    return letters;
}

void readCourseTypes(const JSONValue& obj, const JSONValue& base, Profile& profile, JSONObject& json) {
    const auto given = obj["courseTypes"];
    const bool usable = JS::truthy(given) && (given->isObject() || given->isArray());
    for (auto& [id, c] : JS::assignEntries(usable ? given : base["courseTypes"])) {
        // An entry that is not an object, such as a bare 0.5, still defines a course type: its
        // label is the id and its bonus 0.
        const JSONValue o = c.isObject() ? c : JSONValue(JSONObject());
        CourseType type{id, truthyOr(o["label"], JSONValue(id)), numberOrZero(o["bonus"]), std::nullopt};
        if (JS::truthy(o["minLetter"])) type.minLetter = *o["minLetter"];
        JSONObject entry{{"label", type.label}, {"bonus", type.bonus}};
        if (type.minLetter) entry.set("minLetter", *type.minLetter);
        json.set(id, JSONValue(std::move(entry)));
        // The move comes last because the JSON entry above copies from the same course type.
        profile.courseTypes.push_back(std::move(type));
    }
    // The fallback type goes at the end and only when the id is free, so a profile's own
    // "standard" keeps its label and bonus.
    if (!json.contains("standard")) {
        profile.courseTypes.push_back({"standard", JSONValue("Standard"), 0, std::nullopt});
        json.set("standard", JSONValue(JSONObject{{"label", "Standard"}, {"bonus", 0}}));
    }
}

std::optional<double> readCap(const JSONValue& caps, std::string_view key) {
    const auto cap = caps[key];
    // Only absent and null mean no cap; a cap of 0 is a real limit.
    if (!cap || cap->isNull()) return std::nullopt;
    return JS::toNumber(cap);
}

std::string readRounding(const JSONValue& obj) {
    if (const auto rounding = obj["rounding"]) {
        if (const auto text = rounding->stringValue()) {
            for (std::string_view known : {"up", "nearest", "down", "none"}) {
                if (*text == known) return *text;
            }
        }
    }
    return "nearest";
}

std::int64_t readPrecision(const JSONValue& obj) {
    const auto precision = obj["precision"];
    const std::optional<double> number = precision ? precision->numberValue() : std::nullopt;
    // NaN fails this comparison with itself and takes 2, as 2.5 and the text "3" do. Whole numbers
    // are clamped instead: 7 gives 4 and -1 gives 0. Clamping before the cast also keeps huge
    // values within the integer's range.
    if (!number || std::trunc(*number) != *number) return 2;
    return static_cast<std::int64_t>(std::clamp(*number, 0.0, 4.0));
}

}  // namespace

std::string Profile::id() const {
    return JS::toString(json["id"]);
}
std::string Profile::name() const {
    return JS::toString(json["name"]);
}
std::string Profile::version() const {
    return JS::toString(json["version"]);
}

OptionalRef<const CourseType> Profile::courseType(std::string_view id) const {
    for (const CourseType& type : courseTypes) {
        // The result points into courseTypes, so it lasts only as long as this profile and its
        // list stay unchanged.
        if (text::equal(type.id, id)) return OptionalRef<const CourseType>(&type);
    }
    return std::nullopt;
}

Profile normalize(JS::Operand raw) {
    const JSONValue& base = builtinProfile(defaultProfileId());
    const JSONValue obj = raw.get() && raw.get()->isObject() ? *raw.get() : JSONValue(JSONObject());

    Profile profile;
    profile.letters = readLetters(obj, base);
    JSONObject courseTypesJSON;
    readCourseTypes(obj, base, profile, courseTypesJSON);
    const auto caps = obj["caps"];
    const JSONValue capsObject = JS::truthy(caps) && caps->isObject() ? *caps : JSONValue(JSONObject());
    profile.capsUnweighted = readCap(capsObject, "unweighted");
    profile.capsWeighted = readCap(capsObject, "weighted");
    profile.rounding = readRounding(obj);
    profile.precision = readPrecision(obj);

    const auto id = obj["id"];
    // The category falls back according to the raw id, not the defaulted one: an explicit id
    // "custom" gives "custom", while a profile without an id is given the id "custom" but the
    // category "default". A second pass finds the category already set and keeps it.
    const auto category = obj["category"];
    const auto cohortFrom = obj["cohortFrom"];
    const auto basedOn = obj["basedOn"];
    JSONValue::Array letters;
    for (const Letter& band : profile.letters) {
        letters.push_back(JSONObject{{"letter", band.letter}, {"min", band.min}, {"points", band.points}});
    }
    const auto capValue = [](const std::optional<double>& cap) { return cap ? JSONValue(*cap) : JSONValue(); };

    // Keys not listed here are dropped, so a new profile field has to be added here to survive
    // normalization.
    profile.json = JSONObject{
        {"id", truthyOr(id, "custom")},
        {"name", truthyOr(obj["name"], "Custom scale")},
        {"version", truthyOr(obj["version"], "")},
        {"isDefault", JS::truthy(obj["isDefault"])},
        {"hidden", JS::truthy(obj["hidden"])},
        {"category", JS::truthy(category)               ? *category
                     : id && *id == JSONValue("custom") ? JSONValue("custom")
                                                        : JSONValue("default")},
        {"cohortFrom", !cohortFrom || cohortFrom->isNull() ? JSONValue() : JSONValue(JS::toNumber(cohortFrom))},
        {"weightingAssumed", JS::truthy(obj["weightingAssumed"])},
        {"basedOn", basedOn && basedOn->stringValue() ? *basedOn : JSONValue()},
        {"scope", truthyOr(obj["scope"], JSONObject())},
        {"source", truthyOr(obj["source"], "")},
        {"note", truthyOr(obj["note"], "")},
        {"rounding", profile.rounding},
        {"precision", profile.precision},
        {"letters", std::move(letters)},
        {"courseTypes", std::move(courseTypesJSON)},
        {"caps",
         JSONObject{{"unweighted", capValue(profile.capsUnweighted)}, {"weighted", capValue(profile.capsWeighted)}}},
    };
    return profile;
}

}  // namespace morvane::GPAEngine
