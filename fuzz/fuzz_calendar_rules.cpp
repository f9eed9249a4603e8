// Any event record (start, rule text, excluded dates) and any day give an answer at once: the
// occurrence test never crashes and never walks the days, and the week schedule built from
// such records stays well formed.
#include <unicode/timezone.h>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "Morvane/JSON/Text.h"
#include "Morvane/Logic/CalendarLogic/CalendarLogic.h"
#include "Morvane/Logic/PlannerContext.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace morvane;
    if (size < 16) return 0;
    static const JSDate dates = [] {
        const std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone("America/New_York"));
        return JSDate(*zone);
    }();
    double start = 0, day = 0;
    std::memcpy(&start, data, 8);
    std::memcpy(&day, data + 8, 8);
    const std::string rule = text::decodeUTF8(std::string_view(reinterpret_cast<const char*>(data + 16), size - 16));

    JSONObject record{{"start", start},
                      {"end", start + 3600000},
                      {"rrule", rule},
                      {"exdates", JSONValue::Array{JSONValue(day), JSONValue("junk")}}};
    const CalendarLogic::CalEvent event(JSONValue(record), dates);
    (void)CalendarLogic::ruleOccursOn(event, rule, day, dates);
    (void)CalendarLogic::eventOccursOn(event, day, dates);

    PlannerData document;
    record.set("allDay", (size & 1) != 0);
    document.set("calEvents", JSONValue(JSONValue::Array{JSONValue(record)}));
    const PlannerContext context{dates, [day] { return day; }, [] { return std::string("id"); }};
    const CalendarLogic::Schedule week = CalendarLogic::schedule(0, document, context);
    if (week.days.size() != 7) std::abort();
    return 0;
}
