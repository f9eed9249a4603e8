/*
 * Turns grade settings into a profile by trying sources from the most to the least specific and
 * stopping at the first that yields one. resolve builds a lookup key for each location level,
 * finds that level's rule in the built-in table, lets ruleProfileId reduce the rule to an id, and
 * normalizes the profile under that id. The level names serve both as text for callers and as the
 * keys of the rule table, so renaming one also changes which rules are found.
 */
#include "Morvane/Logic/GPAEngine/ProfileResolution.h"

#include <array>
#include <cmath>
#include <utility>

#include "Morvane/JSON/JSNumber.h"
#include "Morvane/JSON/Text.h"

namespace morvane::GPAEngine {
namespace {

// The order must match the Level enumerators, since both conversions use the position as the enum
// value.
constexpr std::array<std::string_view, 6> kLevelNames = {"custom", "school",  "district",
                                                         "region", "country", "default"};

using Property = OptionalRef<const JSONValue>;

Property member(JS::Operand value, std::string_view key) {
    return value.get() ? (*value.get())[key] : Property();
}

// An absent or null bound holds for every cohort; any other bound needs a cohort.
bool boundHolds(Property bound, double cohort, bool lower) {
    if (!bound || bound->isNull()) return true;
    // Without this a missing cohort would still fail both comparisons, but the rule would rest on
    // how NaN compares.
    if (std::isnan(cohort)) return false;
    const double limit = JS::toNumber(bound);
    return lower ? cohort >= limit : cohort <= limit;
}

}  // namespace

std::string_view rawValue(Level level) {
    return kLevelNames[static_cast<std::size_t>(level)];
}

std::optional<Level> levelFromRawValue(std::string_view text) {
    for (std::size_t i = 0; i < kLevelNames.size(); ++i) {
        if (kLevelNames[i] == text) return static_cast<Level>(i);
    }
    return std::nullopt;
}

std::optional<std::string> ruleProfileId(JS::Operand rule, JS::Operand config) {
    if (!JS::truthy(rule)) return std::nullopt;
    const JSONValue& value = *rule.get();
    if (const auto text = value.stringValue()) return *text;
    const auto entries = value.arrayValue();
    if (!entries) return std::nullopt;
    double cohort = JS::toNumber(member(config, "cohort"));
    // Null also reads as 0, so it ends up here as no cohort.
    if (cohort == 0) cohort = kNaN;
    // The first match wins, so an entry without bounds belongs last. In the "US-FL" rule a student
    // without a cohort fails the bounded first entry and gets the open second one, "us-fl-prior".
    for (const JSONValue& entry : *entries) {
        if (boundHolds(entry["cohortFrom"], cohort, true) && boundHolds(entry["cohortTo"], cohort, false)) {
            return JS::toString(entry["id"]);
        }
    }
    return std::nullopt;
}

Resolution resolve(JS::Operand config) {
    const JSONValue cfg = JS::truthy(config) ? *config.get() : JSONValue(JSONObject());
    if (cfg["mode"] && *cfg["mode"] == JSONValue("custom") && JS::truthy(cfg["custom"])) {
        return {normalize(cfg["custom"]), Level::custom, false};
    }

    const auto truthyOrEmpty = [&](std::string_view key) {
        const auto value = cfg[key];
        return JS::truthy(value) ? *value : JSONValue("");
    };
    const JSONValue country = truthyOrEmpty("country");
    const JSONValue region = truthyOrEmpty("region");
    const auto keyOf = [&](std::string_view key) -> std::optional<JSONValue> {
        const auto value = cfg[key];
        return JS::truthy(value) ? std::optional<JSONValue>(*value) : std::nullopt;
    };
    // The array order is the priority. The region key joins both parts, as in "US-FL", and is left
    // out unless both are given.
    const std::pair<Level, std::optional<JSONValue>> candidates[] = {
        {Level::school, keyOf("school")},
        {Level::district, keyOf("district")},
        {Level::region, JS::truthy(country) && JS::truthy(region)
                            ? std::optional<JSONValue>(JS::toString(country) + "-" + JS::toString(region))
                            : std::nullopt},
        // Without a country the key is null, whose text "null" no rule has.
        {Level::country, JS::truthy(country) ? country : JSONValue()},
    };

    const JSONValue& rules = *registry()["locationRules"];
    bool cohortDependent = false;
    for (const auto& [level, key] : candidates) {
        if (!key) continue;
        const auto levelRules = rules[rawValue(level)];
        const Property rule = levelRules && levelRules->isObject() ? (*levelRules)[JS::toString(*key)] : Property();
        // Set before the rule is evaluated, so the flag survives when no entry matches and a later
        // level or the default decides.
        if (rule && rule->isArray()) cohortDependent = true;
        if (const auto id = ruleProfileId(rule, cfg)) {
            // An id the profile table does not hold is no error; the search moves on to the next
            // level.
            if (const auto profile = profiles()[*id]) return {normalize(*profile), level, cohortDependent};
        }
    }
    return {normalize(builtinProfile(defaultProfileId())), Level::defaultLevel, cohortDependent};
}

Profile archiveProfile(JS::Operand record) {
    const auto snapshot = member(record, "gpaProfileSnapshot");
    return normalize(JS::truthy(snapshot) ? snapshot : Property(&builtinProfile("legacy-v1")));
}

}  // namespace morvane::GPAEngine
