/*
 * Builds the New York zone, reduces a parse result to the sparse JSON that the node oracle writes,
 * and turns a JSON timetable into the callback a parser asks for one day's meetings. The callback
 * receives the instant at which a local day starts and answers with that day's periods, their
 * starts in minutes after midnight.
 */
#pragma once

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <unicode/timezone.h>

#include "Morvane/JSON/JSONObject.h"
#include "Morvane/JSON/JSONValue.h"
#include "Morvane/Logic/QuickAdd/QuickAdd.h"

namespace testsupport {

// The ICU factory hands over ownership of the zone, so it goes straight into a unique_ptr.
inline std::unique_ptr<icu::TimeZone> newYork() {
    return std::unique_ptr<icu::TimeZone>(icu::TimeZone::createTimeZone("America/New_York"));
}

// A result as the node oracle writes it: only the fields that differ from a new result, and
// "undef" naming the class fields that are absent rather than null.
inline morvane::JSONValue resultDiff(const morvane::QuickAdd::Result& r) {
    using namespace morvane;
    // Supplies the default type and priority, so a changed default needs no change here.
    const QuickAdd::Result fresh;
    JSONObject out;
    if (r.ok) out.set("ok", true);
    if (r.error) out.set("error", *r.error);
    if (!r.title.empty()) out.set("title", r.title);
    JSONValue::Array undef;
    // A class field has three states: absent goes into "undef", null is left out as the default,
    // and a value is written.
    if (!r.classId)
        undef.emplace_back("classId");
    else if (!r.classId->isNull())
        out.set("classId", *r.classId);
    if (!r.className)
        undef.emplace_back("className");
    else if (!r.className->isNull())
        out.set("className", *r.className);
    if (r.classSource) out.set("classSource", *r.classSource);
    if (r.type != fresh.type) out.set("type", r.type);
    if (r.priority != fresh.priority) out.set("priority", r.priority);
    if (r.estMinutes) out.set("estMinutes", *r.estMinutes);
    if (r.dueDate) out.set("dueDate", *r.dueDate);
    if (r.hasDate) out.set("hasDate", true);
    if (r.nextClass) out.set("nextClass", *r.nextClass);
    if (!undef.empty()) out.set("undef", JSONValue(std::move(undef)));
    return JSONValue(std::move(out));
}

// The meetings of a weekly timetable, keyed by weekday "0" (Sunday) to "6".
inline morvane::QuickAdd::PeriodsFor weeklyPeriods(const morvane::JSONValue& timetable, const icu::TimeZone& zone) {
    using namespace morvane;
    // The timetable is captured by copy, so the callback does not depend on the caller's JSON
    // value.
    return [timetable, clock = JSClock(zone)](double dayStart) {
        std::vector<QuickAdd::Period> out;
        // A day start that is NaN has no weekday, and converting NaN to int below would be
        // undefined.
        if (!std::isfinite(dayStart)) return out;
        const double weekday = clock.weekday(clock.localTime(dayStart).day);
        const auto day = timetable[std::to_string(int(weekday))];
        if (!day || !day->arrayValue()) return out;
        for (const JSONValue& p : *day->arrayValue()) {
            QuickAdd::Period period;
            period.classId = p["classId"];
            period.start = *(*p["start"]).numberValue();
            out.push_back(period);
        }
        return out;
    };
}

}  // namespace testsupport
