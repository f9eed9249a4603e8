/*
 * Checks the three spellings of a key combination, for GTK accelerators, for display and for the
 * desktop portal, and that the accelerator form can be parsed back into an equal combination. Text
 * that is not one whole accelerator gives nullopt.
 */
#include "Platform/HotKeys.h"

#include <gtest/gtest.h>

namespace talvor {
namespace {

TEST(KeyCombination, MapsTheModifiersToLinuxNames) {
    struct Case {
        KeyCombination keys;
        const char* accelerator;
        const char* display;
        const char* portal;  // the desktop portal's trigger
    };
    using K = KeyCombination;
    // The modifiers come out in a fixed order, Ctrl, Super, Alt, Shift, whatever the order in the
    // code. A letter is lowered for the accelerator and the portal but not for display.
    const Case cases[] = {
        {{K::super | K::alt, "T"}, "<Super><Alt>t", "Super+Alt+T", "LOGO+ALT+t"},
        {{K::super | K::alt, "Space"}, "<Super><Alt>space", "Super+Alt+Space", "LOGO+ALT+space"},
        {{K::ctrl, "R"}, "<Control>r", "Ctrl+R", "CTRL+r"},
        {{K::ctrl | K::shift, "F5"}, "<Control><Shift>F5", "Ctrl+Shift+F5", "CTRL+SHIFT+F5"},
        {{K::ctrl | K::alt | K::super | K::shift, "L"},
         "<Control><Super><Alt><Shift>l",
         "Ctrl+Super+Alt+Shift+L",
         "CTRL+LOGO+ALT+SHIFT+l"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.display);
        EXPECT_EQ(c.keys.accelerator(), c.accelerator);
        EXPECT_EQ(c.keys.displayText(), c.display);
        EXPECT_EQ(c.keys.portalTrigger(), c.portal);
    }
}

TEST(KeyCombination, ReadsBackTheAcceleratorsItWrites) {
    using K = KeyCombination;
    for (const K& keys : {K{K::super | K::alt, "T"}, K{K::ctrl | K::shift, "F5"}, K{K::alt, "BackSpace"},
                          K{K::ctrl | K::alt | K::super | K::shift, "space"}}) {
        SCOPED_TRACE(keys.displayText());
        EXPECT_EQ(K::fromAccelerator(keys.accelerator()), keys);
    }
    EXPECT_EQ(K::fromAccelerator("<Super><Alt>k"), (K{K::super | K::alt, "K"}));
    // Compared as text, since equality ignores case at least for "Space" and might hide a
    // lowercase letter.
    EXPECT_EQ(K::fromAccelerator("<Super><Alt>k")->key, "K");
    EXPECT_EQ((K{0, "Space"}), (K{0, "space"}));
    // Nothing, a modifier without a key, an unknown modifier, two words, and a modifier after the
    // key.
    for (const char* text : {"", "<Super>", "<Hyper>k", "<Alt>a b", "k<Alt>"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(K::fromAccelerator(text), std::nullopt);
    }
}

}  // namespace
}  // namespace talvor
