#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Morvane/JSON/JSONValue.h"
#include "Morvane/Model/PlannerData.h"

// The planner's keyboard shortcuts: built-in bindings, the student's overrides under the
// settings' "shortcuts", matching a key press and showing a binding. A binding is an object
// with "meta", "ctrl", "alt", "shift" (read by truthiness) and "code" ("KeyK").
namespace morvane::ToolsShortcuts {

struct KeyEvent {
    bool meta = false;
    bool ctrl = false;
    bool alt = false;
    bool shift = false;
    std::string code;  // the physical key
    std::string key;   // the character produced; plays no part in matching
    friend bool operator==(const KeyEvent&, const KeyEvent&) = default;
};

// The seven shortcut ids in table order.
[[nodiscard]] const std::vector<std::string>& ids();
// {"label","meta","ctrl","alt","shift","code"} of a built-in shortcut; none for an unknown id.
[[nodiscard]] std::optional<JSONValue> defaultBinding(std::string_view id);
// The built-in label; "" for an unknown id.
[[nodiscard]] std::string label(std::string_view id);

// Object.assign({}, built-in, override) per id in table order; an override that is missing
// or falsy adds nothing, and a truthy "shortcuts" that is no object is ignored.
[[nodiscard]] std::vector<std::pair<std::string, JSONValue>> effective(const PlannerData& data);

// The binding is an object whose "code" is the event's code exactly and whose four flags
// have the event's truthiness.
[[nodiscard]] bool matches(const KeyEvent& event, const JSONValue& binding);

// "⌘K": ⌘ ⌥ ⌃ ⇧ for meta, alt, ctrl, shift in that order, then the code without "Key"
// or else "Digit" in front ("Digit1" -> "1", "Slash" stays).
[[nodiscard]] std::string format(const JSONValue& binding);

// {"meta","ctrl","alt","shift","code"} of a recorded key press.
[[nodiscard]] JSONValue binding(const KeyEvent& event);

}  // namespace morvane::ToolsShortcuts
