#include "Morvane/Logic/GPAEngine/GradePoints.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Morvane/JSON/DecimalText.h"
#include "Morvane/JSON/JS.h"
#include "Morvane/JSON/JSNumber.h"
#include "Morvane/JSON/Text.h"
#include "Morvane/Logic/GPAEngine/ProfileResolution.h"

namespace morvane::GPAEngine {
namespace {

using Property = OptionalRef<const JSONValue>;

constexpr double kEpsilon = 0.000000001;

std::optional<double> readPercentage(JS::Operand value) {
    const JSONValue* pct = value.get();
    if (!pct || pct->isNull() || pct->isObject()) return std::nullopt;
    if (const auto text = pct->stringValue(); text && text->empty()) return std::nullopt;
    const double x = JS::toNumber(value);
    return std::isnan(x) ? std::nullopt : std::optional(x);
}

std::optional<std::size_t> bandOf(double pct, const Profile& profile) {
    if (profile.letters.empty()) return std::nullopt;
    const double x = roundPct(pct, profile.rounding);
    for (std::size_t i = 0; i < profile.letters.size(); ++i) {
        if (!(profile.letters[i].min > x)) return i;
    }
    return profile.letters.size() - 1;
}

std::size_t letterIndex(const Profile& profile, std::string_view letter) {
    for (std::size_t i = 0; i < profile.letters.size(); ++i) {
        if (text::equal(profile.letters[i].letter, letter)) return i;
    }
    return profile.letters.size();
}

std::string fixed(double value, std::int64_t precision) {
    const double f = std::pow(10.0, static_cast<double>(precision));
    double r = JS::round(value * f) / f;
    if (r == 0) r = 0;  // no "-0.00"
    return decimal::fixed(r, static_cast<int>(precision));
}

}  // namespace

double roundPct(double pct, std::string_view rounding) {
    if (rounding == "up") return std::ceil(pct - kEpsilon);
    if (rounding == "nearest") return JS::round(pct);
    if (rounding == "down") return std::floor(pct + kEpsilon);
    return pct;
}

std::optional<std::size_t> band(JS::Operand pct, const Profile& profile) {
    const auto percentage = readPercentage(pct);
    return percentage ? bandOf(*percentage, profile) : std::nullopt;
}

std::string letterGrade(JS::Operand pct, const Profile& profile) {
    const auto b = band(pct, profile);
    return b ? profile.letters[*b].letter : "\u2014";
}

double gradePoints(JS::Operand pct, const Profile& profile) {
    const auto b = band(pct, profile);
    return b ? profile.letters[*b].points : 0;
}

std::optional<GradeStep> nextGradeStep(JS::Operand pct, const Profile& profile) {
    const auto percentage = readPercentage(pct);
    if (!percentage) return std::nullopt;
    const auto b = bandOf(*percentage, profile);
    if (!b || *b == 0) return std::nullopt;
    const Letter& next = profile.letters[*b - 1];
    const double target = profile.rounding == "up"        ? next.min - 0.9
                          : profile.rounding == "nearest" ? next.min - 0.5
                                                          : next.min;
    const double gap = JS::round((target - *percentage) * 10) / 10;
    return GradeStep{JS::max(0.1, gap), next.letter};
}

std::optional<std::string> gradeColor(JS::Operand pct, const Profile& profile) {
    const auto b = band(pct, profile);
    if (!b) return std::nullopt;
    const JSONValue& colors = *registry()["familyColors"];
    const std::string& letter = profile.letters[*b].letter;
    const auto textAt = [&](std::string_view key) -> std::optional<std::string> {
        const auto color = colors[key];
        return color && color->stringValue() ? std::optional<std::string>(*color->stringValue()) : std::nullopt;
    };
    if (profile.letters.size() >= 2 && *b == 0 && letter.ends_with('+')) return textAt("top");
    const std::u16string units = text::toUTF16(letter);
    const std::string family = units.empty() ? std::string() : text::toUpper(text::fromUTF16(units.substr(0, 1)));
    return colors[family] ? textAt(family) : textAt("F");
}

std::optional<ClassPoints> classPoints(JS::Operand pct, JS::Operand courseType, const Profile& profile) {
    const auto b = band(pct, profile);
    if (!b) return std::nullopt;
    const Letter& L = profile.letters[*b];
    const std::string typeId = JS::truthy(courseType) ? JS::toString(courseType) : "standard";
    const auto known = profile.courseType(typeId);
    const auto used = known ? known : profile.courseType("standard");
    double bonus = used && !std::isnan(used->bonus) ? used->bonus : 0;
    if (bonus != 0 && used->minLetter && JS::truthy(*used->minLetter)) {
        const std::size_t i = letterIndex(profile, L.letter);
        const auto minText = used->minLetter->stringValue();
        const std::size_t j = minText ? letterIndex(profile, *minText) : profile.letters.size();
        if (j < i) bonus = 0;
    }
    const double unweighted = profile.capsUnweighted ? JS::min(L.points, *profile.capsUnweighted) : L.points;
    const double weighted = profile.capsWeighted ? JS::min(L.points + bonus, *profile.capsWeighted) : L.points + bonus;
    return ClassPoints{L.letter, L.points, unweighted, bonus, weighted, typeId, known.has_value()};
}

Result calculate(JS::Operand grades, const std::optional<JSONValue::Array>& classIds,
                 const std::optional<Profile>& profile, JS::Operand settingsGPA) {
    Result result;
    result.profile = normalize(JSONValue(profile ? profile->json : resolve(settingsGPA).profile.json));
    const Profile& used = result.profile;
    const JSONValue* gradeTable = grades.get() && grades.get()->isObject() ? grades.get() : nullptr;

    std::vector<std::string> ids;
    if (classIds) {
        for (const JSONValue& id : *classIds) ids.push_back(JS::toString(id));
    } else if (gradeTable) {
        ids = gradeTable->objectValue()->keys();
    }

    double unweightedSum = 0;
    double weightedSum = 0;
    for (const std::string& id : ids) {
        if (!gradeTable) break;
        const auto entry = (*gradeTable)[id];
        if (!entry || !entry->isObject()) continue;
        const auto overall = (*entry)["overall"];
        if (!overall || overall->isNull() || *overall == JSONValue("")) continue;
        const double pct = JS::toNumber(overall);
        if (std::isnan(pct)) continue;
        auto points = classPoints(JSONValue(pct), (*entry)["courseType"], used);
        if (!points) continue;
        unweightedSum += points->unweighted;
        weightedSum += points->weighted;
        if (const auto type = used.courseType(points->courseType); type && type->bonus > 0) result.hasWeighted = true;
        result.rows.push_back({id, pct, std::move(*points)});
    }
    result.count = static_cast<std::int64_t>(result.rows.size());
    if (result.count > 0) {
        result.unweighted = unweightedSum / static_cast<double>(result.count);
        result.weighted = weightedSum / static_cast<double>(result.count);
    }
    result.unweightedText = fmt(result.unweighted, used);
    result.weightedText = fmt(result.weighted, used);
    return result;
}

std::optional<std::string> fmt(std::optional<double> value, const Profile& profile) {
    if (!value || std::isnan(*value)) return std::nullopt;
    return fixed(*value, profile.precision);
}

std::optional<std::string> fmt(std::optional<double> value) {
    if (!value || std::isnan(*value)) return std::nullopt;
    return fixed(*value, 2);
}

double scaleMax(const Profile& profile) {
    double best = -std::numeric_limits<double>::infinity();
    for (const Letter& band : profile.letters) {
        if (band.points > best) best = band.points;
    }
    return best;
}

double weightedMax(const Profile& profile) {
    const double top = scaleMax(profile);
    double best = -std::numeric_limits<double>::infinity();
    for (const CourseType& type : profile.courseTypes) {
        const double value = top + type.bonus;
        best = JS::max(best, std::isnan(value) ? 0 : value);
    }
    return profile.capsWeighted ? JS::min(best, *profile.capsWeighted) : best;
}

std::string scaleLabel(const Profile& profile) {
    const double m = scaleMax(profile);
    if (std::isfinite(m) && std::trunc(m) == m) {
        return decimal::fixed(m, 1) + " scale";
    }
    return jsNumberString(m) + " scale";
}

}  // namespace morvane::GPAEngine
