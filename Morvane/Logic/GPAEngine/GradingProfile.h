#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Morvane/JSON/JS.h"
#include "Morvane/JSON/JSONValue.h"

// Grading profiles: the letter bands, the course types with their bonus points, the caps,
// the rounding of percentages and the decimals shown, all read from profile JSON of any
// shape (a built-in entry, the student's own profile, a snapshot kept with an archived
// record) and brought to one canonical form.
namespace morvane::GPAEngine {

// One letter band: percentages from `min` (inclusive, after rounding) earn `points`.
struct Letter {
    std::string letter;
    double min = 0;
    double points = 0;
    friend bool operator==(const Letter&, const Letter&) = default;
};

struct CourseType {
    std::string id;
    JSONValue label;  // as the profile gave it; see labelText()
    double bonus = 0;
    // A class whose letter ranks below this one earns no bonus.
    std::optional<JSONValue> minLetter;

    [[nodiscard]] std::string labelText() const { return JS::toString(label); }
    friend bool operator==(const CourseType&, const CourseType&) = default;
};

struct Profile {
    JSONObject json;                      // the canonical form, what callers store and show
    std::vector<Letter> letters;          // best band first; the last band starts at 0
    std::vector<CourseType> courseTypes;  // always holds "standard"
    std::string rounding;                 // "up", "nearest", "down" or "none"
    std::int64_t precision = 2;           // decimals of the averages shown, 0 to 4
    std::optional<double> capsUnweighted;
    std::optional<double> capsWeighted;

    // JS::toString of the canonical "id", "name" and "version".
    [[nodiscard]] std::string id() const;
    [[nodiscard]] std::string name() const;
    [[nodiscard]] std::string version() const;
    // The first course type with this id.
    [[nodiscard]] OptionalRef<const CourseType> courseType(std::string_view id) const;

    // Optional caps are equal when both are absent or both numerically equal (NaN never is).
    friend bool operator==(const Profile&, const Profile&) = default;
};

// The built-in profile table, parsed once on first use: "profiles", "locationRules",
// "schools", "countries", "regions", "defaultProfile" and "familyColors". A table that
// lacks what the engine relies on stops the process at that first use.
[[nodiscard]] const JSONValue& registry();
[[nodiscard]] const JSONObject& profiles();
[[nodiscard]] const std::string& defaultProfileId();  // "general-4"
[[nodiscard]] const JSONValue::Array& schools();
// The built-in profile object under an id that the table is known to hold.
[[nodiscard]] const JSONValue& builtinProfile(std::string_view id);

// The profile that any value describes; missing or malformed fields take the defaults
// (the default profile's letters and course types, "nearest", 2 decimals, no caps).
// normalize(normalize(p).json) == normalize(p) when no band minimum is negative and no
// number is NaN.
[[nodiscard]] Profile normalize(JS::Operand raw);

}  // namespace morvane::GPAEngine
