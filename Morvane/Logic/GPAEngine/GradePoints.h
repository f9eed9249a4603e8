#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Morvane/JSON/JS.h"
#include "Morvane/Logic/GPAEngine/GradingProfile.h"

// A class's percentage as a letter, points, colour and the step to the next letter, and the
// grade-point averages of all classes under one profile. A percentage is read loosely: a
// number, a numeric text, a boolean (1 or 0) or a one-element array; a missing value, null,
// "", an object and whatever reads as NaN give no percentage, hence no band.
namespace morvane::GPAEngine {

struct ClassPoints {
    std::string letter;
    double points = 0;       // the band's points
    double unweighted = 0;   // points after the unweighted cap
    double bonus = 0;        // the course-type bonus this class earns (0 below its minimum letter)
    double weighted = 0;     // points plus bonus after the weighted cap
    std::string courseType;  // "standard" when the class names none
    bool typeKnown = false;  // whether the profile has that course type
    friend bool operator==(const ClassPoints&, const ClassPoints&) = default;
};

struct Row {
    std::string classId;
    double pct = 0;
    ClassPoints points;
    friend bool operator==(const Row&, const Row&) = default;
};

struct Result {
    std::optional<double> unweighted;  // means over the rows; none without rows
    std::optional<double> weighted;
    bool hasWeighted = false;  // some row's course type carries a positive bonus in the profile
    std::int64_t count = 0;
    std::vector<Row> rows;  // in class order
    Profile profile;
    std::optional<std::string> unweightedText;
    std::optional<std::string> weightedText;

    [[nodiscard]] std::optional<double> headline() const { return hasWeighted ? weighted : unweighted; }
    [[nodiscard]] std::optional<std::string> headlineText() const {
        return hasWeighted ? weightedText : unweightedText;
    }
    friend bool operator==(const Result&, const Result&) = default;
};

struct GradeStep {
    double pts = 0;     // percentage points still to gain, at least 0.1
    std::string label;  // the next letter
    friend bool operator==(const GradeStep&, const GradeStep&) = default;
};

// "up": ceil(pct - 1e-9); "nearest": Math.round; "down": floor(pct + 1e-9); else unchanged.
// The epsilons keep 89.0000000005 at 89 when rounding up and lift 89.9999999995 to 90 down.
[[nodiscard]] double roundPct(double pct, std::string_view rounding);

// The index in profile.letters of the first band whose minimum is not above the rounded
// percentage (the last band when none is); none without a percentage or without bands.
[[nodiscard]] std::optional<std::size_t> band(JS::Operand pct, const Profile& profile);
// The band's letter, or "—" without one.
[[nodiscard]] std::string letterGrade(JS::Operand pct, const Profile& profile);
// The band's points, or 0 without one.
[[nodiscard]] double gradePoints(JS::Operand pct, const Profile& profile);
// How far the next better letter is: 88.7 under "general-4" is (0.8, "A-"). None in the
// top band or without a band.
[[nodiscard]] std::optional<GradeStep> nextGradeStep(JS::Operand pct, const Profile& profile);
// The colour of the band's letter family ("top" for a best band ending in "+"); a family
// the table has no colour for takes the "F" colour.
[[nodiscard]] std::optional<std::string> gradeColor(JS::Operand pct, const Profile& profile);

[[nodiscard]] std::optional<ClassPoints> classPoints(JS::Operand pct, JS::Operand courseType, const Profile& profile);

// The averages of the grades ("grades": class id to {"overall", "courseType"}) over the
// given class ids (else the grade object's keys), under `profile` or, without one, the
// profile the grade settings resolve to. Classes without a readable grade are left out.
[[nodiscard]] Result calculate(JS::Operand grades, const std::optional<JSONValue::Array>& classIds,
                               const std::optional<Profile>& profile, JS::Operand settingsGPA);

// The value rounded half up to the profile's decimals (2 without a profile), printed as
// printf's %.Nf does; never "-0.00". None for no value and NaN.
[[nodiscard]] std::optional<std::string> fmt(std::optional<double> value, const Profile& profile);
[[nodiscard]] std::optional<std::string> fmt(std::optional<double> value);

// The best points of the scale; -Infinity without bands.
[[nodiscard]] double scaleMax(const Profile& profile);
// The best points plus the largest bonus, under the weighted cap; -Infinity without course types.
[[nodiscard]] double weightedMax(const Profile& profile);
// "4.0 scale", "4.33 scale".
[[nodiscard]] std::string scaleLabel(const Profile& profile);

}  // namespace morvane::GPAEngine
