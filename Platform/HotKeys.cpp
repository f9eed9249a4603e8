#include "Platform/HotKeys.h"

#include "Morvane/JSON/ASCII.h"

namespace talvor {

namespace {

struct Name {
    KeyCombination::Modifier modifier;
    const char* accelerator;
    const char* display;
};
// The order a Linux desktop writes them in.
constexpr Name kNames[] = {
    {KeyCombination::command, "<Control>", "Ctrl"},
    {KeyCombination::control, "<Super>", "Super"},
    {KeyCombination::option, "<Alt>", "Alt"},
    {KeyCombination::shift, "<Shift>", "Shift"},
};

}  // namespace

std::string KeyCombination::accelerator() const {
    std::string text;
    for (const Name& name : kNames)
        if (modifiers & name.modifier) text += name.accelerator;
    // A letter is its lower-case key name, and Space is "space"; longer names ("F5",
    // "BackSpace") are written as the toolkit spells them.
    return text + (key.size() == 1 || key == "Space" ? morvane::ascii::lowered(key) : key);
}

std::string KeyCombination::displayText() const {
    std::string text;
    for (const Name& name : kNames)
        if (modifiers & name.modifier) text += std::string(name.display) + "+";
    return text + key;
}

std::optional<KeyCombination> KeyCombination::fromAccelerator(std::string_view text) {
    KeyCombination keys;
    while (!text.empty() && text.front() == '<') {
        const Name* found = nullptr;
        for (const Name& name : kNames)
            if (text.starts_with(name.accelerator)) found = &name;
        if (!found) return std::nullopt;
        keys.modifiers |= found->modifier;
        text.remove_prefix(std::string_view(found->accelerator).size());
    }
    if (text.empty() || text.find_first_of("<> ") != std::string_view::npos) return std::nullopt;
    keys.key = text;
    if (keys.key.size() == 1 && keys.key[0] >= 'a' && keys.key[0] <= 'z') keys.key[0] = char(keys.key[0] - 0x20);
    return keys;
}

}  // namespace talvor
