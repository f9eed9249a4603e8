#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Defaults.h"

namespace talvor {

// A key combination as the planner names it, with the other platform's modifiers, and its
// Linux form: Command is Ctrl, Option is Alt, and that platform's Control is Super (`super`).
//   {super | option, "T"} -> accelerator "<Super><Alt>t", display text "Super+Alt+T"
struct KeyCombination {
    enum Modifier : unsigned { command = 1, option = 2, super = 4, shift = 8 };
    static constexpr unsigned kAllModifiers = command | option | super | shift;
    unsigned modifiers = 0;
    std::string key;  // a key name: "T", "L", "Space", "Q", "F5", "BackSpace"

    [[nodiscard]] std::string accelerator() const;
    [[nodiscard]] std::string displayText() const;
    // The trigger a desktop's GlobalShortcuts portal takes: its modifier names and the XKB key name,
    // joined by "+": {super | option, "Space"} -> "LOGO+ALT+space", {command, "F5"} -> "CTRL+F5"
    [[nodiscard]] std::string portalTrigger() const;
    // What `accelerator` writes, read back; none for anything else:
    //   "<Super><Alt>k" -> {super | option, "K"}, "<Control>F5" -> {command, "F5"}
    [[nodiscard]] static std::optional<KeyCombination> fromAccelerator(std::string_view text);
    // A key's name as a combination holds it: a letter in capitals ("k" -> "K"), any other name
    // as it is ("space", "F5").
    [[nodiscard]] static std::string keyNamed(std::string name);

    // The same keys: "Space" and "space" are one key.
    friend bool operator==(const KeyCombination& a, const KeyCombination& b) {
        return a.modifiers == b.modifiers && a.accelerator() == b.accelerator();
    }
};

// A key pressed in one of the program's own windows: the key's name as the toolkit names it
// ("a", "A" with Shift, "BackSpace", "Escape") and the modifiers held, as KeyCombination's.
struct KeyEvent {
    std::string key;
    unsigned modifiers = 0;
};

// A menu item's key, for telling which keys the menus already use.
struct MenuKey {
    std::string title;
    std::optional<std::string> character;  // as `HotKeys::keyCharacter` gives it
    unsigned modifiers = 0;
};

// Keys that reach the program from any application, each under a name. A name's combination
// starts as the default it was bound with; one the student sets or removes is kept by the
// registrar between runs, and a removed one stays removed (the default does not come back).
class HotKeys {
public:
    virtual ~HotKeys() = default;

    // Declares `name` with its default combination and binds its current one desktop-wide;
    // `released` runs on the main loop once per press, when the key is let go, however long it
    // was held (where the desktop binds the keys, when it tells of the press). False when the desktop offers no global keys or another program holds the
    // combination.
    virtual bool bind(const std::string& name, const KeyCombination& keys, std::function<void()> released) = 0;

    // The name's current combination; none once removed, or for a name never declared.
    [[nodiscard]] virtual std::optional<KeyCombination> combination(const std::string& name) const = 0;
    virtual void setCombination(const std::string& name, const KeyCombination& keys) = 0;
    virtual void removeCombination(const std::string& name) = 0;
    // Switches every global key of the program off or on; while off, nothing is bound and
    // changes wait until they are on again.
    virtual void setEnabled(bool on) = 0;

    // The combination a key press makes (the key lower-cased, Shift kept); none for a press of
    // a modifier key alone or a key without a name.
    [[nodiscard]] virtual std::optional<KeyCombination> combinationFrom(const KeyEvent& event) const = 0;
    // How the desktop writes the combination for the student.
    [[nodiscard]] virtual std::string displayText(const KeyCombination& keys) const = 0;
    // The character a menu item would show for the key: "r" for R, " " for Space; none for keys
    // without one (F5, Escape).
    [[nodiscard]] virtual std::optional<std::string> keyCharacter(const KeyCombination& keys) const = 0;

    // Whether the desktop binds the keys itself (its GlobalShortcuts portal, on a Wayland session)
    // rather than the program taking them.
    [[nodiscard]] virtual bool boundByDesktop() const { return false; }
    // Where the desktop binds them: what it bound the name to, in the desktop's own words ("" for
    // nothing); none where the program takes the keys itself.
    [[nodiscard]] virtual std::optional<std::string> desktopTrigger(const std::string& name) const {
        (void)name;
        return std::nullopt;
    }
    // Whether the desktop bound the name: its portal's last answer listed it. A key it left out
    // works no more than one the program cannot take.
    [[nodiscard]] virtual bool desktopBound(const std::string& name) const {
        (void)name;
        return false;
    }
};

// A name's combination as a registrar keeps it between runs: under "hotKey." + name, as its
// accelerator, "" once removed. No store keeps nothing.
namespace keptHotKeys {
// The kept combination, `declared` where none is kept; none once removed.
[[nodiscard]] std::optional<KeyCombination> read(const Defaults* store, const std::string& name,
                                                 const KeyCombination& declared);
void keep(Defaults* store, const std::string& name, const std::optional<KeyCombination>& keys);
}  // namespace keptHotKeys

}  // namespace talvor
