/*
 * Writes a key combination in three spellings from one table, and reads the accelerator spelling
 * back. That spelling is also what equality compares and what the store keeps, so a change to it
 * affects saved keys too.
 */
#include "Platform/HotKeys.h"

#include "Morvane/JSON/ASCII.h"

namespace talvor {

namespace {

struct Name {
    KeyCombination::Modifier modifier;
    const char* accelerator;
    const char* display;
    const char* portal;  // xkbcommon's modifier name
};
// The order a Linux desktop writes them in.
constexpr Name kNames[] = {
    {KeyCombination::ctrl, "<Control>", "Ctrl", "CTRL"},
    {KeyCombination::super, "<Super>", "Super", "LOGO"},
    {KeyCombination::alt, "<Alt>", "Alt", "ALT"},
    {KeyCombination::shift, "<Shift>", "Shift", "SHIFT"},
};

// A letter is its lower-case key name, and Space is "space"; longer names ("F5", "BackSpace")
// are written as the toolkit spells them, which are also XKB's names.
std::string keyName(const std::string& key) {
    return key.size() == 1 || key == "Space" ? morvane::ascii::lowered(key) : key;
}

std::string storeKey(const std::string& name) {
    return "hotKey." + name;
}

}  // namespace

std::string KeyCombination::accelerator() const {
    std::string text;
    // Modifiers come out in the table's order, so the same set always gives the same text.
    for (const Name& name : kNames)
        if (modifiers & name.modifier) text += name.accelerator;
    return text + keyName(key);
}

std::string KeyCombination::portalTrigger() const {
    std::string text;
    for (const Name& name : kNames)
        if (modifiers & name.modifier) text += std::string(name.portal) + "+";
    return text + keyName(key);
}

std::string KeyCombination::displayText() const {
    std::string text;
    for (const Name& name : kNames)
        if (modifiers & name.modifier) text += std::string(name.display) + "+";
    return text + key;
}

std::optional<KeyCombination> KeyCombination::fromAccelerator(std::string_view text) {
    KeyCombination keys;
    // Each pass strips one modifier: "<Super><Alt>k" leaves "<Alt>k", then "k". Any order is
    // accepted, a repeat changes nothing, and an unknown name refuses the whole text.
    while (!text.empty() && text.front() == '<') {
        const Name* found = nullptr;
        for (const Name& name : kNames)
            if (text.starts_with(name.accelerator)) found = &name;
        if (!found) return std::nullopt;
        keys.modifiers |= found->modifier;
        text.remove_prefix(std::string_view(found->accelerator).size());
    }
    // Modifiers without a key are refused, and so is empty text.
    if (text.empty() || text.find_first_of("<> ") != std::string_view::npos) return std::nullopt;
    keys.key = keyNamed(std::string(text));
    return keys;
}

std::string KeyCombination::keyNamed(std::string name) {
    if (name.size() == 1) name[0] = morvane::ascii::toUpper(name[0]);
    return name;
}

std::optional<KeyCombination> keptHotKeys::read(const Defaults* store, const std::string& name,
                                                const KeyCombination& declared) {
    // A kept entry wins over the default even when it reads as none, so a removed combination
    // stays removed.
    if (store)
        if (auto kept = store->text(storeKey(name))) return KeyCombination::fromAccelerator(*kept);
    return declared;
}

void keptHotKeys::keep(Defaults* store, const std::string& name, const std::optional<KeyCombination>& keys) {
    // Removal writes an empty text instead of dropping the entry, since read takes a missing entry
    // as the declared default.
    if (store) store->set(storeKey(name), keys ? keys->accelerator() : std::string());
}

}  // namespace talvor
