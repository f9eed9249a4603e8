#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "Morvane/JSON/JSONValue.h"
#include "Morvane/JSON/Text.h"
#include "Morvane/Model/Assignment.h"
#include "Morvane/Model/PlannerClass.h"

namespace morvane {

// The planner document: everything one account keeps, one JSONValue per top-level key.
// A plain value; the accessors below read the keys with fixed fallbacks and never fail.
class PlannerData {
public:
    using Values = std::unordered_map<std::string, JSONValue, text::Hash, text::Equal>;

    // The top-level keys in the order the document is written and walked.
    static constexpr std::array<std::string_view, 17> keys = {
        "classes",    "assignments",  "reminders",         "grades", "notes",       "archived",
        "quickLinks", "timerPresets", "settings",          "plan",   "commitments", "calFeeds",
        "calEvents",  "activity",     "pushSubscriptions", "focus",  "trash"};

    // {"theme":"system","schoolUrl":"","schoolName":"MyTalvor","notifications":true}
    [[nodiscard]] static const JSONValue& settingsDefaults();
    // The top-level keys never encrypted, whatever the settings say.
    [[nodiscard]] static const std::unordered_set<std::string, text::Hash, text::Equal>& alwaysPlainKeys();

    // A new document: exactly the 17 keys, empty arrays except "grades" and "notes" ({}),
    // "plan" (null), "settings" (the defaults) and
    // "focus" ({"days":{},"streak":{"count":0,"lastDate":""}}).
    PlannerData();

    // Unordered: whatever walks the document in a fixed order walks `keys`.
    Values values;

    // The value under a key, or no value. The reference lives until the document changes.
    [[nodiscard]] OptionalRef<const JSONValue> operator[](std::string_view key) const;
    // Stores the value under the key; no value removes the key.
    void set(std::string_view key, std::optional<JSONValue> value);
    // The value under a key for an in-place change, or null when absent.
    [[nodiscard]] JSONValue* mutableValue(std::string_view key);

    // Applies a value loaded from the cache or the cloud. "settings" becomes
    // Object.assign({}, current settings, loaded), so loaded properties override the current
    // ones and current ones the loaded value lacks survive; any other key is replaced as it
    // comes, also one outside `keys`.
    void applyLoaded(std::string_view key, JSONValue value);

    // "settings" of any kind; {} when absent.
    [[nodiscard]] JSONValue settings() const;
    // "grades" of any kind; {} when absent.
    [[nodiscard]] JSONValue grades() const;
    // "plan" of any kind; null when absent.
    [[nodiscard]] JSONValue plan() const;
    // The elements of "trash" when it is an array; none otherwise.
    [[nodiscard]] JSONValue::Array trash() const;
    // The objects among "classes" as views, in order; other elements are skipped.
    [[nodiscard]] std::vector<PlannerClass> classes() const;
    // The objects among "assignments" as views, in order; other elements are skipped.
    [[nodiscard]] std::vector<Assignment> assignments() const;
    // The first assignment whose "id" is this text; an "id" of another kind never matches
    // (the number 5 is not "5").
    [[nodiscard]] std::optional<Assignment> assignment(std::string_view id) const;
    // The first class whose "id" is this text; no value for no id.
    [[nodiscard]] std::optional<PlannerClass> planClass(std::optional<std::string_view> id) const;
    // The texts among the settings' "plainKeys", in order; empty unless it is an array.
    [[nodiscard]] std::vector<std::string> plainKeys() const;
    // False exactly when the settings' "encryption" is the text "off".
    [[nodiscard]] bool encryptionPreferred() const;
    // The settings' "weekStart" as a number truncated toward zero (1.9 -> 1, "1" -> 1,
    // -1.5 -> -1); 0 when missing or not a number, and for infinities and numbers beyond
    // the 64-bit range.
    [[nodiscard]] std::int64_t weekStart() const;

    // Same keys, equal values (object property order ignored).
    friend bool operator==(const PlannerData& a, const PlannerData& b);

private:
    [[nodiscard]] OptionalRef<const JSONValue> setting(std::string_view name) const;
};

}  // namespace morvane
