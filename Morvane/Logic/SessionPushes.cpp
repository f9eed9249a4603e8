#include "Morvane/Logic/SessionPushes.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <optional>

#include "Morvane/JSON/JS.h"
#include "Morvane/JSON/JSNumber.h"
#include "Morvane/JSON/JSONWriter.h"
#include "Morvane/JSON/JSStableSort.h"
#include "Morvane/Logic/PlannerQueries.h"
#include "Morvane/Model/RecordReading.h"

namespace morvane::SessionPushes {
namespace {

constexpr std::array<std::int64_t, 4> kLeadChoices = {5, 10, 15, 30};
constexpr std::int64_t kDefaultLead = 10;
// A reminder due within a minute would arrive after the session began, or not at all.
constexpr double kMinimumAheadMs = 60000;
// The push service holds a week of reminders; later ones come with a later upload.
constexpr double kMaximumAheadMs = 604800000;
constexpr std::size_t kMaximumEntries = 40;

constexpr const char* kMiddleDot = " \u00B7 ";
constexpr const char* kEnDash = " \u2013 ";

}  // namespace

bool enabled(const PlannerData& data) {
    const JSONValue settings = data.settings();
    const JSONValue off(false);
    for (std::string_view key : {"sessionReminders", "notifications"}) {
        if (const auto value = settings[key]; value && *value == off) return false;
    }
    const auto devices = record::Loose(data["pushSubscriptions"]).array();
    return devices && !devices->empty();
}

std::int64_t lead(const PlannerData& data) {
    const double minutes = JS::toNumber(data.settings()["sessionReminderLead"]);
    for (std::int64_t choice : kLeadChoices) {
        if (minutes == static_cast<double>(choice)) return choice;
    }
    return kDefaultLead;
}

JSONValue::Array build(const PlannerData& data, const PlannerContext& context, bool hidden) {
    const std::int64_t leadMinutes = lead(data);
    const std::string leadText = std::to_string(leadMinutes);
    const double now = context.now();
    const JSDate& dates = context.dates;
    const JSONValue::Array sessions = PlannerLogic::livePlanSessions(data);
    if (sessions.empty()) return {};
    const record::IdIndex assignments(record::elements(data["assignments"]));

    JSONValue::Array entries;
    for (const JSONValue& session : sessions) {
        if (JS::truthy(session["done"])) continue;
        const JSONValue* found = assignments.find(session["assignmentId"]);
        if (!found) continue;
        const JSONValue& assignment = *found;
        if (JS::truthy(assignment["completed"])) continue;
        const auto day = dates.fields(dates.keyToDate(JS::toString(session["dayKey"])));
        if (!day) continue;
        const double start = JS::toNumber(session["start"]);
        // Beyond the 64-bit range a start is no minute of any day: skipped with the infinite ones.
        const auto startMinute = record::wholeNumber(start);
        if (!startMinute) continue;

        const double startMs = dates.local(day->year, day->month, day->day, 0, *startMinute, 0, 0);
        const double at = startMs - static_cast<double>(leadMinutes) * 60000;
        if (at <= now + kMinimumAheadMs || at > now + kMaximumAheadMs) continue;

        std::string title;
        std::string body;
        if (hidden) {
            title = "Study session in " + leadText + " min";
            body = "Starts at " + fmtTime(start) + ".";
        } else {
            const auto classId = session["classId"];
            const auto planClass =
                JS::truthy(classId) ? data.planClass(JS::toString(classId)) : data.planClass(std::nullopt);
            title = JS::toString(assignment["title"]) + " in " + leadText + " min";
            body = fmtTimeRange(start, JS::toNumber(session["end"]));
            if (const std::string className = planClass ? planClass->name() : ""; !className.empty()) {
                body = body.empty() ? className : body + kMiddleDot + className;
            }
        }
        entries.push_back(JSONObject{{"id", JS::toString(session["id"]) + "@" + jsNumberString(at)},
                                     {"at", at},
                                     {"start", startMs},
                                     {"title", std::move(title)},
                                     {"body", std::move(body)}});
    }

    entries =
        jsStableSorted(entries, [](const JSONValue& x, const JSONValue& y) { return numericFieldOrder("at", x, y); });
    if (entries.size() > kMaximumEntries) entries.resize(kMaximumEntries);
    return entries;
}

std::string signature(const JSONValue::Array& list) {
    JSONValue::Array rows;
    rows.reserve(list.size());
    for (const JSONValue& entry : list) {
        const auto member = [&entry](std::string_view key) {
            const auto value = entry[key];
            return value ? *value : JSONValue(nullptr);
        };
        rows.push_back(JSONValue::Array{member("id"), member("title"), member("body")});
    }
    std::string out;
    JSONWriter::write(JSONValue(std::move(rows)), out);
    return out;
}

std::string fmtTime(double minutes) {
    const double hour = std::floor(minutes / 60);
    const double minute = std::fmod(minutes, 60);  // JavaScript's %: the sign of the dividend
    double hour12 = std::fmod(hour, 12);
    if (hour12 == 0) hour12 = 12;
    const std::string minuteText = jsNumberString(minute);
    std::string text = jsNumberString(hour12);
    text += minuteText.size() < 2 ? ":0" : ":";  // padStart(2, "0")
    text += minuteText;
    text += hour >= 12 ? " PM" : " AM";
    return text;
}

std::string fmtTimeRange(double start, double end) {
    std::string text = fmtTime(start);
    const double startHour = std::floor(start / 60);
    const double endHour = std::floor(end / 60);
    if ((startHour >= 12 && endHour >= 12) || (startHour < 12 && endHour < 12)) {
        // fmtTime ends in " AM" or " PM": the one place where \s[AP]M$ can match.
        text.resize(text.size() - 3);
    }
    return text + kEnDash + fmtTime(end);
}

double numericFieldOrder(std::string_view field, const JSONValue& x, const JSONValue& y) {
    return JS::toNumber(x[field]) - JS::toNumber(y[field]);
}

}  // namespace morvane::SessionPushes
