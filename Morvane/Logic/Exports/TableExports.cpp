#include "Morvane/Logic/Exports/TableExports.h"

#include <cstdio>

#include "Morvane/JSON/JSONWriter.h"
#include "Morvane/Logic/PlannerLogic.h"
#include "Morvane/Model/RecordReading.h"

namespace morvane::Exports {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// "03/04/2026" for 4 March 2026 in the context's zone; "Invalid Date" when no date.
std::string dueText(const JSONValue& assignment, const JSDate& dates) {
    const auto fields = dates.fields(dates.timeOf(assignment["dueDate"]));
    if (!fields) return "Invalid Date";
    char text[64];
    std::snprintf(text, sizeof text, "%02lld/%02lld/%lld", static_cast<long long>(fields->month),
                  static_cast<long long>(fields->day), static_cast<long long>(fields->year));
    return text;
}

std::string status(const JSONValue& assignment, const PlannerContext& context) {
    if (JS::truthy(assignment["completed"])) return "Completed";
    return PlannerLogic::isOverdue(assignment, context) ? "Overdue" : "Pending";
}

std::string row(const JSONValue& a, const JSONValue::Array& classes, const PlannerContext& context) {
    const std::optional<JSONValue> c = findClass(classes, a["classId"]);
    const JSONValue className = c ? (*c)["name"].value_or(JSONValue()) : JSONValue("");
    const auto orDefault = [&](std::string_view key, std::string_view fallback) {
        return JS::truthy(a[key]) ? csvCell(a[key]) : csvCell(JSONValue(fallback));
    };
    const JSONValue due = JS::truthy(a["dueDate"]) ? JSONValue(dueText(a, context.dates)) : JSONValue("");
    return csvCell(a["title"]) + ',' + csvCell(className) + ',' + csvCell(due) + ',' + orDefault("type", "assignment") +
           ',' + orDefault("priority", "none") + ',' + csvCell(JSONValue(status(a, context))) + ',' +
           orDefault("description", "");
}

// One step of the pretty printer's work list: write a value, a key, an indentation or a text.
struct Step {
    enum class Kind { value, key, indent, text } kind;
    const JSONValue* value = nullptr;
    std::string_view text;
    std::size_t depth = 0;
};

}  // namespace

const std::vector<std::string>& csvHeaders() {
    static const std::vector<std::string> headers = {"Title",    "Class",  "Due Date",   "Type",
                                                     "Priority", "Status", "Description"};
    return headers;
}

std::string csvCell(JS::Operand value) {
    const JSONValue* v = value.get();
    if (!v || v->isNull()) return "";
    const std::string s = JS::toString(value);
    // A lone CR ends a row for many readers too, so it is quoted like LF.
    if (s.find_first_of(",\"\n\r") == std::string::npos) return s;
    std::string quoted = "\"";
    for (const char c : s) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

Outcome csv(const PlannerData& data, const PlannerContext& context, bool onlyIncomplete) {
    JSONValue::Array list;
    for (const JSONValue& a : record::elements(data["assignments"])) {
        if (!onlyIncomplete || !JS::truthy(a["completed"])) list.push_back(a);
    }
    list = sortedByDue(list, context.dates);
    if (list.empty()) return Nothing{};
    const JSONValue::Array& classes = record::elements(data["classes"]);

    std::string text(kByteOrderMark);
    for (std::size_t i = 0; i < csvHeaders().size(); ++i) {
        if (i > 0) text += ',';
        text += csvCell(JSONValue(csvHeaders()[i]));
    }
    for (const JSONValue& a : list) text += "\r\n" + row(a, classes, context);
    const std::string name = baseName(schoolName(data)) + "-assignments" + (onlyIncomplete ? "-incomplete" : "") + "-" +
                             context.dates.dayKey(context.now()) + ".csv";
    return File{name, utf8(text), static_cast<std::int64_t>(list.size())};
}

std::optional<Toast> csvToast(const Outcome& outcome, bool onlyIncomplete) {
    if (const File* file = std::get_if<File>(&outcome)) {
        return Toast{"Exported " + std::to_string(file->count) + (onlyIncomplete ? " incomplete" : "") + " assignment" +
                         (file->count == 1 ? "" : "s"),
                     "success"};
    }
    if (std::holds_alternative<Nothing>(outcome))
        return Toast{onlyIncomplete ? "No incomplete assignments to export" : "No assignments to export", "warn"};
    return std::nullopt;
}

void pretty(const JSONValue& value, std::string_view indent, std::string& out) {
    std::vector<Step> work = {{Step::Kind::value, &value, {}, 0}};
    const auto pushChildren = [&](std::size_t depth, std::string_view close,
                                  const std::vector<std::pair<const std::string*, const JSONValue*>>& children) {
        work.push_back({Step::Kind::text, nullptr, close, 0});
        work.push_back({Step::Kind::indent, nullptr, {}, depth});
        for (std::size_t i = children.size(); i-- > 0;) {
            work.push_back({Step::Kind::text, nullptr, i + 1 < children.size() ? ",\n" : "\n", 0});
            work.push_back({Step::Kind::value, children[i].second, {}, depth + 1});
            if (children[i].first) work.push_back({Step::Kind::key, nullptr, *children[i].first, 0});
            work.push_back({Step::Kind::indent, nullptr, {}, depth + 1});
        }
    };
    while (!work.empty()) {
        const Step step = work.back();
        work.pop_back();
        switch (step.kind) {
            case Step::Kind::text:
                out += step.text;
                break;
            case Step::Kind::indent:
                out += indent;
                out.append(2 * step.depth, ' ');
                break;
            case Step::Kind::key:
                JSONWriter::writeString(step.text, out);
                out += ": ";
                break;
            case Step::Kind::value: {
                std::vector<std::pair<const std::string*, const JSONValue*>> children;
                if (const auto array = step.value->arrayValue()) {
                    if (array->empty()) {
                        out += "[]";
                        break;
                    }
                    for (const JSONValue& element : *array) children.emplace_back(nullptr, &element);
                    out += "[\n";
                    pushChildren(step.depth, "]", children);
                } else if (const auto object = step.value->objectValue()) {
                    if (object->isEmpty()) {
                        out += "{}";
                        break;
                    }
                    for (const auto& [key, member] : *object) children.emplace_back(&key, &member);
                    out += "{\n";
                    pushChildren(step.depth, "}", children);
                } else {
                    JSONWriter::write(*step.value, out);
                }
                break;
            }
        }
    }
}

File json(const PlannerData& data, const PlannerContext& context) {
    const JSONValue document = JSONObject{{"classes", data["classes"].value_or(JSONValue(JSONValue::Array()))},
                                          {"assignments", data["assignments"].value_or(JSONValue(JSONValue::Array()))}};
    std::string text;
    pretty(document, "", text);
    return File{"planner-export-" + context.dates.dayKey(context.now()) + ".json", utf8(text), 0};
}

}  // namespace morvane::Exports
