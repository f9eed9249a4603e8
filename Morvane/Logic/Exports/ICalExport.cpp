#include "Morvane/Logic/Exports/ICalExport.h"

#include <vector>

#include "Morvane/JSON/Text.h"
#include "Morvane/Model/RecordReading.h"

namespace morvane::Exports {
namespace {

// A content line holds at most 75 octets; 73 units leave room for the worst of the rest.
constexpr std::size_t kFoldUnits = 73;
constexpr std::string_view kCRLF = "\r\n";

bool isHighSurrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
bool isLowSurrogate(char16_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

std::string escaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case ';':
                out += "\\;";
                break;
            case ',':
                out += "\\,";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                // Every line break is one "\n", whichever convention the notes were typed in.
                out += "\\n";
                if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string join(const std::vector<std::string>& lines, std::string_view separator) {
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) out += separator;
        out += lines[i];
    }
    return out;
}

// The CATEGORIES text of a class: its name when a text; "" when falsy; none when truthy but
// of another kind, which the file cannot hold.
std::optional<std::string> categoryName(const JSONValue& cls) {
    const auto name = cls["name"];
    if (const auto text = record::text(name)) return text;
    if (!JS::truthy(name)) return std::string();
    return std::nullopt;
}

}  // namespace

std::string timeStamp(double t) {
    std::string stamp;
    for (const char c : JSDate::isoString(t)) {
        if (c == '.') break;
        if (c != '-' && c != ':') stamp += c;
    }
    return stamp + "Z";
}

std::string icalText(std::string_view text) {
    const std::u16string units = text::toUTF16(escaped(text));
    const std::u16string_view all(units);
    std::vector<std::string> pieces;
    for (std::size_t position = 0;;) {
        const bool first = position == 0;
        const std::string lead = first ? "" : " ";
        const std::size_t room = kFoldUnits - lead.size();
        if (all.size() - position <= room) {
            pieces.push_back(lead + text::fromUTF16(all.substr(position)));
            break;
        }
        std::size_t cut = room;
        if (isHighSurrogate(all[position + cut - 1]) && isLowSurrogate(all[position + cut])) --cut;
        pieces.push_back(lead + text::fromUTF16(all.substr(position, cut)));
        position += cut;
    }
    return join(pieces, kCRLF);
}

Outcome ical(const PlannerData& data, const PlannerContext& context) {
    const std::string stamp = timeStamp(context.now());
    const std::string school = schoolName(data);
    const JSONValue::Array& classes = record::elements(data["classes"]);
    JSONValue::Array selected;
    for (const JSONValue& a : record::elements(data["assignments"])) {
        if (a.isObject() && !JS::truthy(a["completed"]) && JS::truthy(a["dueDate"])) selected.push_back(a);
    }
    selected = sortedByDue(selected, context.dates);
    if (selected.empty()) return Nothing{};

    std::vector<std::string> lines = {"BEGIN:VCALENDAR",
                                      "VERSION:2.0",
                                      "PRODID:-//Planner//" + school + "//EN",
                                      "CALSCALE:GREGORIAN",
                                      "METHOD:PUBLISH",
                                      "X-WR-CALNAME:" + school + " Assignments",
                                      "X-WR-TIMEZONE:America/New_York"};
    for (const JSONValue& a : selected) {
        const std::optional<JSONValue> c = findClass(classes, a["classId"]);
        const double t = context.dates.timeOf(a["dueDate"]);
        if (std::isnan(t)) return Failed{};
        const std::string due = timeStamp(t);
        // Appended piece by piece: g++ 12 at -O3 misreads a concatenation that starts from a literal.
        std::string summary;
        if (c) {
            summary += '[';
            summary += JS::toString((*c)["name"]);
            summary += "] ";
        }
        summary += JS::toString(a["title"]);

        std::vector<std::string> parts;
        if (JS::truthy(a["description"])) parts.push_back("Notes: " + JS::toString(a["description"]));
        if (!record::isText(a["type"], "assignment")) parts.push_back("Type: " + JS::toString(a["type"]));
        if (!record::isText(a["priority"], "none")) parts.push_back("Priority: " + JS::toString(a["priority"]));
        if (c) parts.push_back("Class: " + JS::toString((*c)["name"]));
        const std::string description = join(parts, "\n");

        lines.push_back("BEGIN:VEVENT");
        lines.push_back("UID:" + JS::toString(a["id"]) + "@talvorplanner");
        lines.push_back("DTSTAMP:" + stamp);
        lines.push_back("DTSTART:" + due);
        lines.push_back("DTEND:" + due);
        lines.push_back("SUMMARY:" + icalText(summary));
        if (!description.empty()) lines.push_back("DESCRIPTION:" + icalText(description));
        if (c) {
            const auto category = categoryName(*c);
            if (!category) return Failed{};
            lines.push_back("CATEGORIES:" + icalText(*category));
            if (JS::truthy((*c)["color"])) lines.push_back("COLOR:" + JS::toString((*c)["color"]));
        }
        lines.push_back("STATUS:NEEDS-ACTION");
        lines.push_back("END:VEVENT");
    }
    lines.push_back("END:VCALENDAR");
    const JSONValue settings = data.settings();
    const auto schoolSetting = settings["schoolName"];
    if (JS::truthy(schoolSetting) && !record::text(schoolSetting)) return Failed{};
    const auto count = static_cast<std::int64_t>(selected.size());
    return File{baseName(school) + "-assignments.ics", utf8(join(lines, kCRLF)), count};
}

std::optional<Toast> icalToast(const Outcome& outcome) {
    if (const File* file = std::get_if<File>(&outcome))
        return Toast{"Exported " + std::to_string(file->count) + " assignments as .ics", "success"};
    if (std::holds_alternative<Nothing>(outcome)) return Toast{"No pending assignments to export", "warn"};
    return std::nullopt;
}

}  // namespace morvane::Exports
