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
    // A letter is its lower-case key name; other keys ("space") are named in lower case too.
    std::string lower = key;
    for (char& c : lower) c = morvane::ascii::toLower(c);
    return text + lower;
}

std::string KeyCombination::displayText() const {
    std::string text;
    for (const Name& name : kNames)
        if (modifiers & name.modifier) text += std::string(name.display) + "+";
    return text + key;
}

}  // namespace talvor
