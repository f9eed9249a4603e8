/*
 * Combines the built-in shortcut table with the student's overrides and compares the result with
 * key presses. effective lays each override over its built-in binding; matches tests a press
 * against one such binding, and format turns it into text. binding goes the other way, from a
 * press to an object that can serve as an override.
 */
#include "Morvane/Logic/ToolsLogic/ToolsShortcuts.h"

#include <array>

#include "Morvane/JSON/JS.h"
#include "Morvane/Model/ToolsContent.h"

namespace morvane::ToolsShortcuts {
namespace {

// Null means an unknown id, which the callers turn into no binding or an empty label.
const ToolsContent::Shortcut* row(std::string_view id) {
    for (const ToolsContent::Shortcut& shortcut : ToolsContent::defaultShortcuts()) {
        if (shortcut.id == id) return &shortcut;
    }
    return nullptr;
}

bool flag(const JSONValue& binding, std::string_view name) { return JS::truthy(binding[name]); }

}  // namespace

const std::vector<std::string>& ids() {
    // Built on the first call and then kept, so the returned reference stays valid.
    static const std::vector<std::string> list = [] {
        std::vector<std::string> out;
        for (const ToolsContent::Shortcut& shortcut : ToolsContent::defaultShortcuts()) out.push_back(shortcut.id);
        return out;
    }();
    return list;
}

std::optional<JSONValue> defaultBinding(std::string_view id) {
    const ToolsContent::Shortcut* shortcut = row(id);
    if (!shortcut) return std::nullopt;
    return JSONObject{{"label", shortcut->label}, {"meta", shortcut->meta},   {"ctrl", shortcut->ctrl},
                      {"alt", shortcut->alt},     {"shift", shortcut->shift}, {"code", shortcut->code}};
}

std::string label(std::string_view id) {
    const ToolsContent::Shortcut* shortcut = row(id);
    return shortcut ? shortcut->label : "";
}

std::vector<std::pair<std::string, JSONValue>> effective(const PlannerData& data) {
    const auto settings = data["settings"];
    const auto shortcuts = settings ? (*settings)["shortcuts"] : OptionalRef<const JSONValue>();
    const JSONValue stored = JS::truthy(shortcuts) ? *shortcuts : JSONValue(JSONObject());
    std::vector<std::pair<std::string, JSONValue>> bindings;
    for (const std::string& id : ids()) {
        const auto custom = stored.isObject() ? stored[id] : OptionalRef<const JSONValue>();
        const auto builtIn = defaultBinding(id);
        // Later operands win key by key: an override of only {"code": "KeyJ"} keeps the built-in
        // label and flags, and one with "meta": false switches that flag off.
        bindings.emplace_back(id, JS::assign({builtIn, JS::truthy(custom) ? JS::Operand(custom) : std::nullopt}));
    }
    return bindings;
}

bool matches(const KeyEvent& event, const JSONValue& binding) {
    if (!binding.isObject()) return false;
    const auto code = binding["code"];
    const auto codeText = code ? code->stringValue() : OptionalRef<const std::string>();
    // Key codes are ASCII names compared as typed, unit for unit.
    return codeText && *codeText == event.code && flag(binding, "meta") == event.meta &&
           flag(binding, "ctrl") == event.ctrl && flag(binding, "alt") == event.alt &&
           flag(binding, "shift") == event.shift;
}

std::string format(const JSONValue& binding) {
    std::string text;
    if (flag(binding, "meta")) text += "\u2318";
    if (flag(binding, "alt")) text += "\u2325";
    if (flag(binding, "ctrl")) text += "\u2303";
    if (flag(binding, "shift")) text += "\u21E7";
    const auto code = binding["code"];
    // Without a usable code only the modifier signs are shown.
    std::string k = JS::truthy(code) ? JS::toString(code) : "";
    if (k.starts_with("Key")) {
        k.erase(0, 3);
    } else if (k.starts_with("Digit")) {
        k.erase(0, 5);
    }
    return text + k;
}

// Carries no label, so when laid over a built-in binding it leaves that label in place.
JSONValue binding(const KeyEvent& event) {
    return JSONObject{
        {"meta", event.meta}, {"ctrl", event.ctrl}, {"alt", event.alt}, {"shift", event.shift}, {"code", event.code}};
}

}  // namespace morvane::ToolsShortcuts
