/*
 * Checks the path from raw GDK input to stored hot keys. A GDK event becomes a monitor event, a
 * key press becomes a combination, a combination becomes a label or a menu character, and named
 * combinations outlive the hot key object that set them. The key name and menu checks compare
 * plain values, and the last test runs two hot key objects in turn over one store, which is all
 * that links them.
 */
#include "Platform/Linux/KeyNames.h"

#include <gtest/gtest.h>

#include <gtk/gtk.h>

#include <map>

#include "Platform/Linux/GdkKeyMonitor.h"
#include "Platform/Linux/LinuxHotKeys.h"
#include "tests/support/services/CallLog.h"
#include "tests/support/services/FakeShell.h"

namespace talvor {
namespace {

using K = KeyCombination;

TEST(KeyNames, KeyPressesMakeLowerCaseCombinations) {
    struct Case {
        KeyEvent event;
        std::optional<K> keys;
    };
    // A letter is kept in upper case whichever case the press had, so "k" with super and alt gives
    // "K", while names such as "space" and "F5" stay as they are. A modifier key pressed by itself
    // and a name that is no key both give no combination.
    const Case cases[] = {
        {{"k", K::super | K::alt}, K{K::super | K::alt, "K"}},
        {{"R", K::ctrl | K::shift}, K{K::ctrl | K::shift, "R"}},
        {{"space", K::ctrl}, K{K::ctrl, "space"}},
        {{"F5", K::alt}, K{K::alt, "F5"}},
        {{"Super_L", K::alt}, std::nullopt},
        {{"Control_R", K::ctrl}, std::nullopt},
        {{"no such key", K::ctrl}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.event.key);
        EXPECT_EQ(keynames::combinationFrom(c.event), c.keys);
    }
}

TEST(KeyNames, LabelsAndCharactersAreGtks) {
    EXPECT_EQ(keynames::label({K::ctrl, "R"}), "Ctrl+R");
    // The modifiers' order in a label is fixed and does not follow the order they are combined in:
    // ctrl | shift reads "Shift+Ctrl", and super | alt reads "Alt+Super".
    EXPECT_EQ(keynames::label({K::ctrl | K::shift, "N"}), "Shift+Ctrl+N");
    EXPECT_EQ(keynames::label({K::super | K::alt, "Q"}), "Alt+Super+Q");
    // The character is the one typed without shift, hence "r" for the stored "R". Keys that type
    // no text give none.
    EXPECT_EQ(keynames::character({K::ctrl, "R"}), "r");
    EXPECT_EQ(keynames::character({K::ctrl, "space"}), " ");
    EXPECT_EQ(keynames::character({K::ctrl, "F5"}), std::nullopt);
    EXPECT_EQ(keynames::character({K::ctrl, "Escape"}), std::nullopt);
}

TEST(KeyNames, MenuKeysComeDepthFirstWithEachItemBeforeItsSubmenu) {
    GMenu* bar = g_menu_new();
    GMenu* file = g_menu_new();
    GMenu* section = g_menu_new();
    GMenuItem* item = g_menu_item_new("_Reload", "app.reload");
    g_menu_item_set_attribute(item, "accel", "s", "<Control>R");  // <Primary> needs a display
    g_menu_append_item(section, item);
    // Appending copies the item's attributes and links into the menu, so the item can be released
    // at once and the variable used again.
    g_object_unref(item);
    g_menu_append(section, "No key", "app.none");
    item = g_menu_item_new("New __Window", "app.window");
    g_menu_item_set_attribute(item, "accel", "s", "<Shift><Control>n");
    g_menu_append_item(section, item);
    g_object_unref(item);
    g_menu_append_section(file, nullptr, G_MENU_MODEL(section));
    item = g_menu_item_new_submenu("File", G_MENU_MODEL(file));
    g_menu_item_set_attribute(item, "accel", "s", "F10");
    g_menu_append_item(bar, item);
    g_object_unref(item);
    item = g_menu_item_new("", "app.untitled");
    g_menu_item_set_attribute(item, "accel", "s", "<Super><Alt>t");
    g_menu_append_item(bar, item);
    g_object_unref(item);

    std::vector<std::string> seen;
    for (const MenuKey& key : keynames::menuKeys(G_MENU_MODEL(bar)))
        seen.push_back(key.title + "|" + key.character.value_or("-") + "|" + std::to_string(key.modifiers));
    // "No key" is left out because it has no accelerator, and the section adds no entry of its
    // own. A single underscore marks a mnemonic and is dropped, while a doubled one stands for a
    // real underscore. F10 has no character, hence "-". The last number joins the modifier bits: 1
    // is ctrl, 9 is ctrl with shift, 6 is super with alt.
    EXPECT_EQ(seen, (std::vector<std::string>{"File|-|0", "Reload|r|1", "New _Window|n|9", "|t|6"}));
    EXPECT_TRUE(keynames::menuKeys(nullptr).empty());
    g_object_unref(section);
    g_object_unref(file);
    g_object_unref(bar);
}

TEST(GdkKeyMonitor, SeesKeyPressesAndLeftClicksOnly) {
    GdkEvent* key = gdk_event_new(GDK_KEY_PRESS);
    key->key.keyval = GDK_KEY_K;
    key->key.state = GdkModifierType(GDK_MOD4_MASK | GDK_MOD1_MASK | GDK_SHIFT_MASK);
    auto seen = GdkKeyMonitor::eventFrom(key);
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->key.key, "K");
    EXPECT_EQ(seen->key.modifiers, K::super | K::alt | K::shift);
    // The key value is still K here, so the flag alone makes the event count as a modifier press.
    key->key.is_modifier = 1;
    EXPECT_FALSE(GdkKeyMonitor::eventFrom(key));
    gdk_event_free(key);

    GdkEvent* click = gdk_event_new(GDK_BUTTON_PRESS);
    click->button.button = 1;
    EXPECT_EQ(GdkKeyMonitor::eventFrom(click)->kind, KeyMonitor::Event::Kind::click);
    click->button.button = 3;
    EXPECT_FALSE(GdkKeyMonitor::eventFrom(click));
    gdk_event_free(click);
    GdkEvent* release = gdk_event_new(GDK_KEY_RELEASE);
    EXPECT_FALSE(GdkKeyMonitor::eventFrom(release));
    gdk_event_free(release);
}

// Without a display nothing is grabbed, but the combinations are known and kept.
TEST(LinuxHotKeys, KeepsSetAndRemovedCombinationsBetweenRuns) {
    morvane::MainLoop loop(morvane::MainLoop::Clock::virtualTime);
    testsupport::CallLog log(loop);
    testsupport::FakeDefaults store(log);
    {
        LinuxHotKeys keys([](const std::string&) {}, &store);
        keys.bind("timerToggle", {K::super | K::alt, "T"}, [] {});
        keys.bind("runningLate", {K::super | K::alt, "L"}, [] {});
        EXPECT_EQ(keys.combination("timerToggle"), (K{K::super | K::alt, "T"}));
        // The changes are made while the keys are disabled, and must still hold after they are
        // enabled again.
        keys.setEnabled(false);
        keys.setCombination("timerToggle", {K::super | K::alt, "K"});
        keys.removeCombination("runningLate");
        keys.setEnabled(true);
        EXPECT_EQ(keys.combination("timerToggle"), (K{K::super | K::alt, "K"}));
        EXPECT_EQ(keys.combination("runningLate"), std::nullopt);
        EXPECT_EQ(keys.combination("never declared"), std::nullopt);
    }
    LinuxHotKeys again([](const std::string&) {}, &store);
    // The same defaults are bound as in the first run, so a result that differs from them can only
    // come from the store. "quickAdd" has no record there and takes its default.
    again.bind("timerToggle", {K::super | K::alt, "T"}, [] {});
    again.bind("runningLate", {K::super | K::alt, "L"}, [] {});
    again.bind("quickAdd", {K::super | K::alt, "Space"}, [] {});
    EXPECT_EQ(again.combination("timerToggle"), (K{K::super | K::alt, "K"}));
    EXPECT_EQ(again.combination("runningLate"), std::nullopt);  // the default does not come back
    EXPECT_EQ(again.combination("quickAdd"), (K{K::super | K::alt, "Space"}));
    EXPECT_EQ(again.displayText({K::super | K::alt, "K"}), "Alt+Super+K");
}

}  // namespace
}  // namespace talvor
