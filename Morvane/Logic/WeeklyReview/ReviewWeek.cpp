/*
 * Works out which week the weekly review covers and when to offer it, and keeps a rolling set of
 * grade snapshots in the settings. The calendar rests on weekStartDate, from which reviewWeekStart
 * chooses the current or the previous week. The day key of that choice links dismiss, which stores
 * it, to shouldPrompt, which compares it. ensureWeeklyGradeSnapshot files what gradeSnapshotNow
 * computes under the current week's key. Both writers change a copy of the settings object and set
 * it back whole, so unrelated settings are kept.
 */
#include "Morvane/Logic/WeeklyReview/ReviewWeek.h"

#include <algorithm>
#include <cmath>

#include "Morvane/JSON/JS.h"
#include "Morvane/JSON/JSNumber.h"
#include "Morvane/JSON/Text.h"
#include "Morvane/Logic/Dates/GregorianDays.h"
#include "Morvane/Logic/GPAEngine/GradePoints.h"
#include "Morvane/Logic/GPAEngine/ProfileResolution.h"
#include "Morvane/Logic/PlannerSettings.h"
#include "Morvane/Model/RecordReading.h"

namespace morvane::WeeklyReview {
namespace {

constexpr std::size_t kKeptWeeks = 12;
// Beyond this many days from the year's start no calendar date can be formed anyway.
constexpr double kMaxDayNumber = 1e12;

// Settings that are not an object read as empty, so the next write replaces them with an object.
JSONObject settingsObject(const PlannerData& data) {
    const JSONValue settings = data.settings();
    return settings.isObject() ? *settings.objectValue() : JSONObject();
}

std::string reviewKey(const PlannerData& data, const PlannerContext& context) {
    return context.dates.dayKey(reviewWeekStart(data, context));
}

}  // namespace

JSONValue GradeSnapshot::json() const {
    JSONObject classMap;
    // JSON has no NaN, so an unusable percentage is stored as null while its class id is kept.
    for (const auto& [id, value] : classes) classMap.set(id, std::isnan(value) ? JSONValue() : JSONValue(value));
    return JSONObject{{"gpa", gpa && !std::isnan(*gpa) ? JSONValue(*gpa) : JSONValue()},
                      {"weighted", weighted},
                      {"classes", std::move(classMap)}};
}

std::optional<double> GradeSnapshot::pct(std::string_view id) const {
    for (auto it = classes.rbegin(); it != classes.rend(); ++it) {
        if (it->first == id) return it->second;
    }
    return std::nullopt;
}

bool operator==(const GradeSnapshot& a, const GradeSnapshot& b) {
    if (a.gpa.has_value() != b.gpa.has_value() || (a.gpa && !(*a.gpa == *b.gpa))) return false;
    // Sizes are compared first because the loop indexes both lists by the length of one. Order
    // matters: the same pairs in another order are unequal.
    if (a.weighted != b.weighted || a.classes.size() != b.classes.size()) return false;
    for (std::size_t i = 0; i < a.classes.size(); ++i) {
        const auto& [idA, pctA] = a.classes[i];
        const auto& [idB, pctB] = b.classes[i];
        if (idA != idB || !(pctA == pctB || (std::isnan(pctA) && std::isnan(pctB)))) return false;
    }
    return true;
}

double weekStartDate(std::int64_t offset, const PlannerData& data, const PlannerContext& context) {
    const JSONValue settings = data.settings();
    const auto stored = settings["weekStart"];
    const double ws = JS::truthy(stored) ? JS::toNumber(stored) : 0;
    const JSDate& dates = context.dates;
    const auto f = dates.fields(dates.startOfDay(context.now()));
    if (!f) return kNaN;
    // The fmod term is the number of days since the week began. On Wednesday the 14th with a
    // Monday start it is (3 - 1 + 7) mod 7 = 2, giving the 12th, or the 5th for offset -1. Early
    // in a month the result may be 0 or negative, which relies on dates.local carrying into the
    // month before.
    const double d = static_cast<double>(f->day) - std::fmod(static_cast<double>(f->weekday) - ws + 7, 7) +
                     7 * static_cast<double>(offset);
    // Also catches a "weekStart" that reads as NaN, and keeps the cast to an integer below within
    // range.
    if (!std::isfinite(d) || std::fabs(d) > kMaxDayNumber) return kNaN;
    return dates.local(f->year, f->month, static_cast<std::int64_t>(std::trunc(d)), 0, 0, 0, 0);
}

double reviewWeekStart(const PlannerData& data, const PlannerContext& context) {
    const double start = weekStartDate(0, data, context);
    // Rounding absorbs clock changes: a 25-hour first day gives 1.04, which unrounded would no
    // longer count as the second day. A NaN start fails the test below and is returned as NaN.
    const double n = JS::round((context.dates.startOfDay(context.now()) - start) / gregorian::kMsPerDayDouble);
    return n <= 1 ? weekStartDate(-1, data, context) : start;
}

bool shouldPrompt(const PlannerData& data, const PlannerContext& context) {
    if (!PlannerSettings::feat(data, "weeklyReview")) return false;
    const auto f = context.dates.fields(context.now());
    if (!f) return false;
    // These days are fixed and do not follow "weekStart". With a Sunday or a Monday start, Sunday
    // and the Monday after it review the same week, so putting the card away on Sunday also covers
    // Monday.
    if (!(f->weekday == 1 || (f->weekday == 0 && f->hour >= 10))) return false;
    const JSONValue settings = data.settings();
    return !JS::strictEquals(settings["reviewSeen"], JSONValue(reviewKey(data, context)));
}

void dismiss(PlannerData& data, const PlannerContext& context) {
    JSONObject settings = settingsObject(data);
    settings.set("reviewSeen", reviewKey(data, context));
    data.set("settings", JSONValue(std::move(settings)));
}

GradeSnapshot gradeSnapshotNow(const PlannerData& data) {
    const JSONValue::Array& classes = record::elements(data["classes"]);
    const JSONValue settings = data.settings();
    const auto gpaSettings = settings["gpa"];
    // A "gpa" setting of another kind is handed on as absent, leaving the profile to the resolver.
    const bool usable = JS::truthy(gpaSettings) && (gpaSettings->isArray() || gpaSettings->isObject());
    const GPAEngine::Profile profile =
        GPAEngine::resolve(usable ? JS::Operand(gpaSettings) : JS::Operand(std::nullopt)).profile;

    JSONValue::Array classIds;
    for (const JSONValue& c : classes) {
        const auto id = c.isObject() ? c["id"] : OptionalRef<const JSONValue>();
        classIds.push_back(id ? *id : JSONValue());
    }
    const auto grades = data["grades"];
    const GPAEngine::Result result = GPAEngine::calculate(grades, classIds, profile, std::nullopt);

    std::vector<std::pair<std::string, double>> percentages;
    for (const JSONValue& c : classes) {
        const std::string id = JS::toString(c["id"]);
        if (!grades || !grades->isObject()) continue;
        const auto entry = (*grades)[id];
        if (!entry || !entry->isObject()) continue;
        const auto overall = (*entry)["overall"];
        // Null and empty text mean no grade. Without this check the empty text would convert to 0
        // as in JavaScript and show as 0 percent. Other unreadable text becomes NaN and is kept.
        if (!overall || overall->isNull() || *overall == JSONValue("")) continue;
        const double pct = JS::toNumber(overall);
        const auto known =
            std::find_if(percentages.begin(), percentages.end(), [&](const auto& p) { return p.first == id; });
        // Ids are compared as text, so classes with ids 7 and "7" share one entry.
        if (known != percentages.end()) {
            known->second = pct;
        } else {
            percentages.emplace_back(id, pct);
        }
    }
    return GradeSnapshot{result.headline(), result.hasWeighted, orderLikeObject(percentages)};
}

bool ensureWeeklyGradeSnapshot(PlannerData& data, const PlannerContext& context) {
    JSONObject settings = settingsObject(data);
    const auto stored = settings["gradeSnaps"];
    if (JS::truthy(stored) && stored->isArray()) return false;
    JSONObject snaps = JS::truthy(stored) && stored->isObject() ? *stored->objectValue() : JSONObject();
    const std::string key = context.dates.dayKey(weekStartDate(0, data, context));
    // The first snapshot of a week stands; grades changed later that week do not overwrite it.
    if (JS::truthy(snaps[key])) return false;
    snaps.set(key, gradeSnapshotNow(data).json());
    std::vector<std::string> keys = snaps.keys();
    std::sort(keys.begin(), keys.end(), text::UTF16Less{});
    // Ascending keys put the oldest week first. With 13 keys, one is removed and the loop stops at
    // 12; keys is a separate list, so its size stays fixed while snaps shrinks.
    for (std::size_t i = 0; keys.size() - i > kKeptWeeks; ++i) snaps.removeValue(keys[i]);
    settings.set("gradeSnaps", JSONValue(std::move(snaps)));
    data.set("settings", JSONValue(std::move(settings)));
    return true;
}

std::vector<std::pair<std::string, double>> orderLikeObject(const std::vector<std::pair<std::string, double>>& pairs) {
    std::vector<std::pair<std::string, double>> indexed;
    std::vector<std::pair<std::string, double>> named;
    for (const auto& pair : pairs) {
        // Index-like ids go in their own list because JavaScript puts them first by number: "b",
        // "10", "a", "2" becomes "2", "10", "b", "a". A repeated id keeps its first place and
        // takes the later value.
        auto& list = JSONObject::arrayIndex(pair.first) ? indexed : named;
        const auto known = std::find_if(list.begin(), list.end(), [&](const auto& p) { return p.first == pair.first; });
        if (known != list.end()) {
            known->second = pair.second;
        } else {
            list.push_back(pair);
        }
    }
    std::stable_sort(indexed.begin(), indexed.end(), [](const auto& a, const auto& b) {
        return *JSONObject::arrayIndex(a.first) < *JSONObject::arrayIndex(b.first);
    });
    indexed.insert(indexed.end(), named.begin(), named.end());
    return indexed;
}

}  // namespace morvane::WeeklyReview
