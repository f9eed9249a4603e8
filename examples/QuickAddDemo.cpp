/*
 * Feeds typed lines to the quick-add parser with fixed classes, assignments and a timetable, and
 * prints each result as JSON. The caller's time and zone are the only outside input, so the same
 * pair gives the parser the same arguments.
 */
#include "examples/QuickAddDemo.h"

#include <iostream>
#include <string>

#include "Morvane/JSON/JSONObject.h"
#include "Morvane/JSON/JSONParser.h"
#include "Morvane/JSON/JSONValue.h"
#include "Morvane/Logic/QuickAdd/QuickAdd.h"

namespace demo {
namespace {

using namespace morvane;

JSONValue record(const QuickAdd::Result& r) {
    JSONObject out;
    out.set("ok", r.ok);
    // Optional parts are left out when they have no value, so a missing key in the printed record
    // means the parser gave none.
    if (r.error) out.set("error", *r.error);
    out.set("title", r.title);
    out.set("classId", r.classId);
    out.set("className", r.className);
    if (r.classSource) out.set("classSource", *r.classSource);
    out.set("type", r.type);
    out.set("priority", r.priority);
    if (r.estMinutes) out.set("estMinutes", *r.estMinutes);
    if (r.dueDate) out.set("dueDate", *r.dueDate);
    out.set("hasDate", r.hasDate);
    if (r.nextClass) out.set("nextClass", *r.nextClass);
    return JSONValue(std::move(out));
}

}  // namespace

void showQuickAdd(const icu::TimeZone& zone, double now) {
    // The array is copied out, because the parsed value is a temporary that ends with this
    // statement.
    const JSONValue::Array classes = *JSONParser::parse(R"([{"id":"apush","name":"AP U.S. History"},
        {"id":"chem","name":"Chemistry"},{"id":"bio","name":"Biology"}])")
                                          .arrayValue();
    const JSONValue::Array assignments = *JSONParser::parse(R"([{"classId":"bio","title":"Cell membrane lab"},
        {"classId":"bio","title":"Membrane worksheet"}])")
                                              .arrayValue();
    // APUSH meets weekdays at 8:00, Chemistry on Tuesdays and Thursdays at 10:30.
    const JSClock clock(zone);
    const QuickAdd::PeriodsFor periodsFor = [clock](double dayStart) {
        std::vector<QuickAdd::Period> out;
        // Weekdays count from 0 for Sunday in the zone's local time, and period starts are minutes
        // after midnight: 480 is 8:00 and 630 is 10:30. A Tuesday gives both periods, a Saturday
        // an empty list.
        const double weekday = clock.weekday(clock.localTime(dayStart).day);
        if (weekday >= 1 && weekday <= 5) out.push_back({JSONValue("apush"), 480});
        if (weekday == 2 || weekday == 4) out.push_back({JSONValue("chem"), 630});
        return out;
    };
    std::cout << "Quick add:\n";
    // "membrane diagram" names no class, but its first word occurs in the titles of both Biology
    // assignments.
    for (const char* line : {"read chapter 3", "apush essay due next class !!", "read ch 5 tomorrow 30m",
                             "chem lab report friday at 3pm", "membrane diagram", "tomorrow"}) {
        const QuickAdd::Result r = QuickAdd::parse(line, now, classes, assignments, JSONValue(0), zone, periodsFor);
        std::cout << "  " << line << " -> " << record(r).description() << "\n";
    }
}

}  // namespace demo
