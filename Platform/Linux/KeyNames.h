#pragma once

#include <optional>
#include <string>
#include <vector>

#include <gio/gio.h>

#include "Platform/HotKeys.h"

namespace talvor::keynames {

// GDK's modifier state as KeyCombination's: Ctrl is command, Alt option, Super control.
[[nodiscard]] unsigned modifiersFrom(unsigned gdkState);
// The key lower-cased with the modifiers held; none for a modifier key or an unknown name.
[[nodiscard]] std::optional<KeyCombination> combinationFrom(const KeyEvent& event);
// GTK's label of the combination ("Ctrl+R").
[[nodiscard]] std::string label(const KeyCombination& keys);
// The key's lower-case character; none for keys that have no printable one.
[[nodiscard]] std::optional<std::string> character(const KeyCombination& keys);
// The "accel" attribute of every item of the menu, depth first, each item before its
// submenus and sections; the title is the "label" without its mnemonic underscores.
[[nodiscard]] std::vector<MenuKey> menuKeys(GMenuModel* menu);

}  // namespace talvor::keynames
