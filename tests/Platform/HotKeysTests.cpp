#include "Platform/HotKeys.h"

#include <gtest/gtest.h>

namespace talvor {
namespace {

TEST(KeyCombination, MapsTheModifiersToLinuxNames) {
    struct Case {
        KeyCombination keys;
        const char* accelerator;
        const char* display;
    };
    using K = KeyCombination;
    const Case cases[] = {
        {{K::control | K::option, "T"}, "<Super><Alt>t", "Super+Alt+T"},
        {{K::control | K::option, "Space"}, "<Super><Alt>space", "Super+Alt+Space"},
        {{K::command, "R"}, "<Control>r", "Ctrl+R"},
        {{K::command | K::option | K::control | K::shift, "L"},
         "<Control><Super><Alt><Shift>l",
         "Ctrl+Super+Alt+Shift+L"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.display);
        EXPECT_EQ(c.keys.accelerator(), c.accelerator);
        EXPECT_EQ(c.keys.displayText(), c.display);
    }
}

}  // namespace
}  // namespace talvor
