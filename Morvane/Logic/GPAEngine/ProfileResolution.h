#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "Morvane/JSON/JS.h"
#include "Morvane/Logic/GPAEngine/GradingProfile.h"

// Which grading profile a student's grade settings (the document's settings "gpa") select:
// the student's own profile, or the location rules of the built-in table tried from the
// school down to the country, else the default profile.
namespace morvane::GPAEngine {

// The rule level that chose a profile, most specific first.
enum class Level { custom, school, district, region, country, defaultLevel };

// "custom", "school", "district", "region", "country", "default".
[[nodiscard]] std::string_view rawValue(Level level);
[[nodiscard]] std::optional<Level> levelFromRawValue(std::string_view text);

struct Resolution {
    Profile profile;
    Level level = Level::defaultLevel;
    // Whether a cohort rule was met on the way, matched or not.
    bool cohortDependent = false;
    friend bool operator==(const Resolution&, const Resolution&) = default;
};

// The profile for the given grade settings. Never fails: what matches nothing falls
// through to the next level and finally to the default profile.
[[nodiscard]] Resolution resolve(JS::Operand config);

// The profile id one location rule names for these settings: a text rule names itself;
// an array rule names the first entry whose cohort bounds (inclusive) hold the settings'
// "cohort" (0, NaN and missing count as no cohort, which no bounded entry matches).
[[nodiscard]] std::optional<std::string> ruleProfileId(JS::Operand rule, JS::Operand config);

// The profile an archived record was graded with: its snapshot, else the legacy profile.
[[nodiscard]] Profile archiveProfile(JS::Operand record);

}  // namespace morvane::GPAEngine
