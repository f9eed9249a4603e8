#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "Morvane/JSON/JS.h"
#include "Morvane/JSON/JSONValue.h"
#include "Morvane/Logic/Dates/JSDate.h"
#include "Morvane/Model/PlannerData.h"

// What the export files share: their result, their toasts, and how they find, order and name
// what they write. Exports read the document and never change it.
namespace morvane::Exports {

struct File {
    std::string name;        // with its extension
    std::string data;        // the bytes of the file, UTF-8
    std::int64_t count = 0;  // assignments written; 0 for the JSON file
    friend bool operator==(const File&, const File&) = default;
};

// No assignment qualifies.
struct Nothing {
    friend bool operator==(const Nothing&, const Nothing&) = default;
};
// A value of the document cannot be written; there is no partial file.
struct Failed {
    friend bool operator==(const Failed&, const Failed&) = default;
};
using Outcome = std::variant<File, Nothing, Failed>;

// What the student is told: a text and its kind ("success", "warn").
struct Toast {
    std::string text;
    std::string kind;
    friend bool operator==(const Toast&, const Toast&) = default;
};

// The first class whose "id" === id, whatever its kind (with no id, an element that is not an
// object matches); none when nothing matches.
[[nodiscard]] std::optional<JSONValue> findClass(const JSONValue::Array& classes, JS::Operand id);

// A copy in the order of the due times (new Date(dueDate); null is 1970), by V8's sort: records
// with equal or unreadable due times keep the order their comparisons leave them in.
[[nodiscard]] JSONValue::Array sortedByDue(const JSONValue::Array& records, const JSDate& dates);

// The bytes of a text: UTF-8 without a byte-order mark.
[[nodiscard]] std::string utf8(std::string_view text);

// The settings' "schoolName" as JavaScript text when truthy, else "Planner".
[[nodiscard]] std::string schoolName(const PlannerData& data);

// The school name made fit for a file name: every run of white space, slashes, backslashes and
// control characters becomes one "-" ("  My  School " -> "-My-School-", "A/B" -> "A-B").
[[nodiscard]] std::string baseName(std::string_view school);

}  // namespace morvane::Exports
