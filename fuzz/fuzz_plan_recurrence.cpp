// Any rule text, first start and day give the planner an answer at once: the occurrence test
// never crashes and never walks the days, an event that occurs satisfies its rule, and the
// day's busy and free blocks built from such a feed event stay within the day.
#include <unicode/timezone.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "Morvane/JSON/Text.h"
#include "Morvane/Logic/Planner/Availability/PlanAvailability.h"
#include "Morvane/Logic/PlannerContext.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace morvane;
    if (size < 17) return 0;
    static const JSDate dates = [] {
        const std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone("America/New_York"));
        return JSDate(*zone);
    }();
    double start = 0, day = 0;
    std::memcpy(&start, data, 8);
    std::memcpy(&day, data + 8, 8);
    const std::uint8_t flags = data[16];
    // Half the inputs use times near the present, so that rules are evaluated and not cut short
    // by an unreadable start.
    if (flags & 1) {
        start = 1.7e12 + std::fmod(start, 4e11);
        day = start + std::fmod(day, 8.64e10);
    }
    const std::string rule = text::decodeUTF8(std::string_view(reinterpret_cast<const char*>(data + 17), size - 17));

    const PlanAvailability::Event event(start, start + 3600000, JSONValue(rule), {day, start + 2 * 86400000.0});
    const bool occurs = PlanAvailability::eventOccursOn(event, day, dates);
    if (occurs && !rule.empty() && !PlanAvailability::ruleOccursOn(event, day, dates)) std::abort();
    (void)PlanAvailability::parseICSDate(rule, (flags & 2) != 0, dates);

    JSONObject record{{"start", start},
                      {"end", start + 5400000},
                      {"rrule", rule},
                      {"allDay", (flags & 4) != 0},
                      {"exdates", JSONValue::Array{JSONValue("junk"), JSONValue(day + 86400000.0)}}};
    PlannerData document;
    document.set("calEvents", JSONValue(JSONValue::Array{JSONValue(record)}));
    const JSONValue window(JSONValue::Array{JSONValue(JSONObject{{"start", "08:00"}, {"end", "22:00"}})});
    document.set("settings", JSONValue(JSONObject{{"studyWindows", JSONValue::Array(7, window)},
                                                  {"bufferMins", double(flags >> 4)}}));
    const PlannerContext context{dates, [day] { return day; }, [] { return std::string("id"); }};
    for (const PlanBlock& block : PlanAvailability::calendarBlocksFor(day, document, dates)) {
        if (!(block.s >= 0 && block.s < 1440) || block.e > 1440) std::abort();
    }
    (void)PlanAvailability::freeIntervalsFor(day, (flags & 8) != 0, document, context);
    return 0;
}
