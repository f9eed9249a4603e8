// Any bytes give calendar events, never a crash, and the store and the exports accept whatever
// the parser gives. Every event has a start and an end, and every folded export line stays
// within 73 UTF-16 units.
#include <unicode/timezone.h>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "Morvane/JSON/Text.h"
#include "Morvane/Logic/Exports/Exports.h"
#include "Morvane/Logic/ICS/ICS.h"
#include "Morvane/Logic/PlannerContext.h"

namespace {

const morvane::PlannerContext& context() {
    static const morvane::PlannerContext fixed = [] {
        const std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone("America/New_York"));
        auto counter = std::make_shared<int>(0);
        return morvane::PlannerContext{morvane::JSDate(*zone), [] { return 1772636400000.0; },
                                       [counter] { return "id" + std::to_string(++*counter); }};
    }();
    return fixed;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace morvane;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const auto events = ICS::parse(input, context().dates);
    for (const ICS::Event& event : events) {
        if (!event.start || !event.end || event.cancelled) std::abort();
    }

    PlannerData document;
    document.set("calFeeds", JSONValue(JSONValue::Array{JSONObject{{"id", "f"}}}));
    const std::int64_t stored = ICS::storeFeedEvents("f", input, document, context());
    JSONValue::Array assignments;
    for (const JSONValue& record : *document["calEvents"]->arrayValue()) {
        assignments.push_back(JSONObject{{"id", record["id"].value_or(JSONValue())},
                                         {"title", record["title"].value_or(JSONValue())},
                                         {"dueDate", record["start"].value_or(JSONValue())},
                                         {"description", record["rrule"].value_or(JSONValue())}});
    }
    if (std::ssize(assignments) != stored) std::abort();
    document.set("assignments", JSONValue(std::move(assignments)));
    (void)Exports::ical(document, context());
    (void)Exports::csv(document, context(), false);
    (void)Exports::json(document, context());

    const std::string value = text::decodeUTF8(input);
    const std::string folded = Exports::icalText(value);
    std::size_t lineStart = 0;
    for (std::size_t end = folded.find("\r\n");; end = folded.find("\r\n", lineStart)) {
        const std::string_view line = std::string_view(folded).substr(lineStart, end - lineStart);
        if (text::utf16Length(line) > 73) std::abort();
        if (end == std::string::npos) break;
        lineStart = end + 2;
    }
    return 0;
}
