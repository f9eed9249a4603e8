/*
 * Looks up classes, orders records by due time and derives names from the settings. The lookup and
 * the sort hand back copies, so the document stays as it was. schoolName supplies a text with a
 * fallback, and baseName makes such a text fit for a file name, adding no extension.
 */
#include "Morvane/Logic/Exports/ExportFile.h"

#include "Morvane/JSON/Text.h"
#include "Morvane/JSON/V8TimSort.h"
#include "Morvane/Model/RecordReading.h"

namespace morvane::Exports {
namespace {

// Characters that cannot stand in a file name, or would hide in one: JavaScript's white space,
// both slashes, and the control characters.
bool nameBreaking(char32_t c) {
    return JS::ecmaWhitespace(c) || c == U'/' || c == U'\\' || c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

}  // namespace

std::optional<JSONValue> findClass(const JSONValue::Array& classes, JS::Operand id) {
    const JSONValue* found = record::firstWithId(classes, id);
    return found ? std::optional(*found) : std::nullopt;
}

JSONValue::Array sortedByDue(const JSONValue::Array& records, const JSDate& dates) {
    // Holding the due time beside its record means each date is read once, not again in every
    // comparison.
    struct Dated {
        double due;
        JSONValue record;
    };
    std::vector<Dated> dated;
    dated.reserve(records.size());
    for (const JSONValue& record : records) dated.push_back({dates.timeOf(record["dueDate"]), record});
    // A NaN due time makes the difference NaN, which gives no consistent order, so std::sort could
    // not take this comparison.
    dated = v8Sorted(dated, [](const Dated& a, const Dated& b) { return a.due - b.due; });
    JSONValue::Array sorted;
    sorted.reserve(dated.size());
    for (Dated& entry : dated) sorted.push_back(std::move(entry.record));
    return sorted;
}

std::string utf8(std::string_view text) {
    return std::string(text);
}

std::string schoolName(const PlannerData& data) {
    const JSONValue settings = data.settings();
    const auto name = settings["schoolName"];
    return JS::truthy(name) ? JS::toString(name) : "Planner";
}

std::string baseName(std::string_view school) {
    std::string out;
    bool inRun = false;
    for (std::size_t position = 0; position < school.size();) {
        const std::size_t start = position;
        const char32_t c = text::nextScalar(school, position);
        if (nameBreaking(c)) {
            // Only the first character of a run writes the dash, so "A / B" gives "A-B".
            if (!inRun) out += '-';
            inRun = true;
            continue;
        }
        inRun = false;
        // Copies the character's own bytes, from start to where nextScalar left position.
        out.append(school.substr(start, position - start));
    }
    return out;
}

}  // namespace morvane::Exports
