#pragma once

#include <functional>
#include <string>

namespace talvor {

// A key combination as the planner names it, with the other platform's modifiers, and its
// Linux form: Command is Ctrl, Option is Alt, Control is Super.
//   {control | option, "T"} -> accelerator "<Super><Alt>t", display text "Super+Alt+T"
struct KeyCombination {
    enum Modifier : unsigned { command = 1, option = 2, control = 4, shift = 8 };
    unsigned modifiers = 0;
    std::string key;  // a key name: "T", "L", "Space", "Q"

    [[nodiscard]] std::string accelerator() const;
    [[nodiscard]] std::string displayText() const;
};

// Keys that reach the program from any application.
class HotKeys {
public:
    virtual ~HotKeys() = default;

    // Binds `keys` desktop-wide under `name`; `released` runs on the main loop once per press,
    // when the key is let go, however long it was held. False when the desktop offers no
    // global keys or another program holds the combination.
    virtual bool bind(const std::string& name, const KeyCombination& keys, std::function<void()> released) = 0;
};

}  // namespace talvor
