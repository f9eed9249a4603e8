#include "Morvane/Logic/FocusLog.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <string>
#include <vector>

#include "Morvane/JSON/JS.h"
#include "Morvane/JSON/Text.h"
#include "Morvane/Model/RecordReading.h"

namespace morvane::PlannerLogic {
namespace {

constexpr std::size_t kActivityKeepEntries = 400;

// The member when it holds an object; no value for any other kind (arrays included).
std::optional<JSONObject> objectMember(const JSONObject& object, std::string_view key) {
    if (auto value = object[key]) {
        if (auto members = value->objectValue()) return *members;
    }
    return std::nullopt;
}

bool holdsObjectOrArray(const JSONObject& object, std::string_view key) {
    const auto value = object[key];
    return value && (value->isObject() || value->isArray());
}

// Math.max(0, Number((previous || 0) + minutes)): JavaScript's +, so a stored text joins
// the minutes as text before the conversion.
double addMinutes(OptionalRef<const JSONValue> previous, double minutes) {
    const JSONValue zero(0);
    const JSONValue amount(minutes);
    const JS::Operand base = JS::truthy(previous) ? JS::Operand(previous) : JS::Operand(zero);
    return JS::max(0, JS::toNumber(JS::add(base, amount)));
}

bool isZeroOrNaN(double x) {
    return x == 0 || std::isnan(x);
}

// Whether every assignment due on this day (a "dueDate" text starting with its key) is
// completed; true when none is due.
bool everythingDueCompleted(const PlannerData& data, std::string_view dayKey) {
    for (const JSONValue& record : record::elements(data["assignments"])) {
        if (!record.isObject()) continue;
        const auto dueText = record::Loose(record)["dueDate"].text();
        if (dueText && dueText->starts_with(dayKey) && !JS::truthy(record["completed"])) return false;
    }
    return true;
}

std::string streakSignature(const JSONObject& streak) {
    return JS::toString(streak["count"]) + "|" + JS::toString(streak["lastDate"]);
}

}  // namespace

JSONObject normalizeFocus(PlannerData& data) {
    JSONObject focus;
    if (auto current = data["focus"]) {
        if (auto members = current->objectValue()) focus = *members;
    }
    if (!holdsObjectOrArray(focus, "days")) focus.set("days", JSONObject());
    if (!holdsObjectOrArray(focus, "streak")) focus.set("streak", JSONObject{{"count", 0}, {"lastDate", ""}});
    data.set("focus", focus);
    return focus;
}

std::int64_t focusMinutes(const PlannerData& data, std::string_view fromKey, std::string_view toKey) {
    const auto entries = record::Loose(data["focus"])["days"].object();
    if (!entries) return 0;
    double sum = 0;
    for (const auto& [key, entry] : *entries) {
        if (text::compareUTF16(key, fromKey) < 0 || text::compareUTF16(key, toKey) >= 0) continue;
        const auto members = entry.objectValue();
        if (!members || members->isEmpty()) continue;
        if (const double minutes = JS::toNumber(entry["m"]); std::isfinite(minutes)) sum += minutes;
    }
    if (auto whole = record::wholeNumber(sum)) return *whole;
    return sum > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
}

bool logFocusMinutes(double minutes, std::optional<std::string_view> classId, std::optional<std::string_view> day,
                     PlannerData& data, const PlannerContext& context) {
    const double rounded = JS::round(minutes);
    if (isZeroOrNaN(rounded)) return false;
    JSONObject focus = normalizeFocus(data);
    const std::string dayKey = day && !day->empty() ? std::string(*day) : context.todayKey();

    JSONObject days = objectMember(focus, "days").value_or(JSONObject());
    JSONObject entry = objectMember(days, dayKey).value_or(JSONObject{{"m", 0}, {"c", JSONObject()}});
    std::optional<JSONObject> classes = objectMember(entry, "c");
    if (!classes) {
        classes.emplace();
        entry.set("c", *classes);
    }
    const double total = addMinutes(entry["m"], rounded);
    entry.set("m", total);
    if (classId && !classId->empty()) {
        const double classTotal = addMinutes((*classes)[*classId], rounded);
        if (isZeroOrNaN(classTotal)) {
            classes->removeValue(*classId);
        } else {
            classes->set(*classId, classTotal);
        }
        entry.set("c", *classes);
    }
    if (isZeroOrNaN(total)) {
        days.removeValue(dayKey);
    } else {
        days.set(dayKey, entry);
    }

    if (days.count() > focusKeepDays) {
        std::vector<std::string> keys = days.keys();
        std::sort(keys.begin(), keys.end(), text::UTF16Less());
        for (std::size_t oldest = 0; days.count() > focusKeepDays; ++oldest) days.removeValue(keys[oldest]);
    }
    focus.set("days", days);
    data.set("focus", focus);
    return true;
}

bool updateStreak(PlannerData& data, const PlannerContext& context, bool alsoCountsToday) {
    // One clock reading for today and yesterday, so the two agree across midnight.
    const double now = context.now();
    const std::string today = context.dates.dayKey(now);
    JSONObject focus = normalizeFocus(data);
    JSONObject streak = objectMember(focus, "streak").value_or(JSONObject());
    const std::string before = streakSignature(streak);

    if (alsoCountsToday || everythingDueCompleted(data, today)) {
        const JSONValue yesterday(context.dates.dayKey(context.dates.addDays(now, -1)));
        const JSONValue todayValue(today);
        if (JS::strictEquals(streak["lastDate"], yesterday)) {
            streak.set("count", JS::toNumber(streak["count"]) + 1);
        } else if (!JS::strictEquals(streak["lastDate"], todayValue)) {
            streak.set("count", 1);
        }
        streak.set("lastDate", todayValue);
    }

    if (text::equal(streakSignature(streak), before)) return false;
    focus.set("streak", streak);
    data.set("focus", focus);
    return true;
}

void logActivity(std::string_view kind, const JSONObject& extras, PlannerData& data, const PlannerContext& context) {
    JSONValue::Array entries;
    if (auto current = data["activity"]) {
        if (auto elements = current->arrayValue()) entries = *elements;
    }
    JSONObject entry{{"t", context.nowISO()}, {"kind", kind}};
    for (const auto& [key, value] : extras) entry.set(key, value);
    entries.push_back(std::move(entry));
    if (entries.size() > kActivityKeepEntries) {
        entries.erase(entries.begin(), entries.end() - static_cast<std::ptrdiff_t>(kActivityKeepEntries));
    }
    data.set("activity", JSONValue(std::move(entries)));
}

}  // namespace morvane::PlannerLogic
