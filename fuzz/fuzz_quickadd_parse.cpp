// Typed lines through the whole quick-add parser with a fixed class list, history and timetable.
// Nothing may crash or hang, and every line that is not blank gets a due date.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include <unicode/timezone.h>

#include "Morvane/JSON/JSONParser.h"
#include "Morvane/JSON/Text.h"
#include "Morvane/Logic/QuickAdd/QuickAdd.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace morvane;
    static const std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone("America/New_York"));
    static const JSONValue::Array classes =
        *JSONParser::parse(
             R"([{"id":"a","name":"AP U.S. History"},{"id":"c","name":"Chemistry"},{"id":"p","name":"C++ [Lab] | A\\B"},
            {"id":7,"name":"Art"},{"name":0},null])")
             .arrayValue();
    static const JSONValue::Array history =
        *JSONParser::parse(R"([{"classId":"c","title":"Stoichiometry problems"},{"classId":"gone","title":"x"},3])")
             .arrayValue();
    const QuickAdd::PeriodsFor periods = [](double) {
        return std::vector<QuickAdd::Period>{{JSONValue("a"), 480}, {JSONValue(7), 125.5}};
    };
    const std::string line = text::decodeUTF8(std::string_view(reinterpret_cast<const char*>(data), size));
    const QuickAdd::Result r = QuickAdd::parse(line, 1777899600000.0, classes, history, JSONValue(1), *zone, periods);
    if (r.ok == r.error.has_value()) std::abort();
    if (r.error != "Type something to add" && !r.dueDate) std::abort();
    return 0;
}
