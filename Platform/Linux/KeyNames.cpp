/*
 * Turns GDK key names, keyvals and modifier bits into the program's KeyCombination and back, and
 * gathers the accelerators of a menu model. A key event goes from name to keyval, to its lower
 * case and back to a name; a combination goes the other way through its accelerator text, which
 * GTK parses into a keyval. A keyval of 0 means that nothing usable was parsed. No state is kept
 * between calls.
 */
#include "Platform/Linux/KeyNames.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <iterator>

namespace talvor::keynames {

namespace {

// The key names of modifier keys, which make no combination by themselves.
bool isModifierKey(guint keyval) {
    constexpr guint kModifierKeys[] = {
        GDK_KEY_Shift_L,          GDK_KEY_Shift_R,  GDK_KEY_Control_L,   GDK_KEY_Control_R, GDK_KEY_Caps_Lock,
        GDK_KEY_Shift_Lock,       GDK_KEY_Meta_L,   GDK_KEY_Meta_R,      GDK_KEY_Alt_L,     GDK_KEY_Alt_R,
        GDK_KEY_Super_L,          GDK_KEY_Super_R,  GDK_KEY_Hyper_L,     GDK_KEY_Hyper_R,   GDK_KEY_ISO_Level3_Shift,
        GDK_KEY_ISO_Level5_Shift, GDK_KEY_Num_Lock, GDK_KEY_Mode_switch,
    };
    return std::find(std::begin(kModifierKeys), std::end(kModifierKeys), keyval) != std::end(kModifierKeys);
}

// The inverse of modifiersFrom, except that super comes back as GDK_SUPER_MASK alone, where
// modifiersFrom also takes GDK_MOD4_MASK.
GdkModifierType gdkModifiers(unsigned modifiers) {
    unsigned state = 0;
    if (modifiers & KeyCombination::ctrl) state |= GDK_CONTROL_MASK;
    if (modifiers & KeyCombination::alt) state |= GDK_MOD1_MASK;
    if (modifiers & KeyCombination::super) state |= GDK_SUPER_MASK;
    if (modifiers & KeyCombination::shift) state |= GDK_SHIFT_MASK;
    return GdkModifierType(state);
}

std::optional<KeyCombination> fromKeyval(guint keyval, unsigned modifiers) {
    const gchar* name = gdk_keyval_name(keyval);
    // GDK gives null for a keyval it has no name for. The modifiers are masked below so that stray
    // bits never enter a combination.
    if (!name || !*name) return std::nullopt;
    return KeyCombination{modifiers & KeyCombination::kAllModifiers, KeyCombination::keyNamed(name)};
}

std::optional<std::string> characterOf(guint keyval) {
    const gunichar scalar = g_unichar_tolower(gdk_keyval_to_unicode(keyval));
    // Keys without a character give 0 here, and control characters fail the print test; both count
    // as having none.
    if (!scalar || !g_unichar_isprint(scalar)) return std::nullopt;
    char text[8] = {};
    // g_unichar_to_utf8 writes at most 6 bytes and no terminator, so the length it returns bounds
    // the string.
    return std::string(text, g_unichar_to_utf8(scalar, text));
}

std::string withoutMnemonics(const char* label) {
    std::string title;
    for (const char* c = label; *c; ++c) {
        if (*c == '_') {
            // A single underscore is dropped and a doubled one kept once: "_File" gives "File",
            // "Save__As" gives "Save_As". At the end of the label c[1] is the terminator, so a
            // last lone underscore is dropped too.
            if (c[1] != '_') continue;
            ++c;
        }
        title += *c;
    }
    return title;
}

void collect(GMenuModel* menu, std::vector<MenuKey>& keys, int depth) {
    // The menu itself is depth 0, so 33 levels are read at most; the bound ends the recursion in a
    // model that links back to itself.
    if (!menu || depth > 32) return;
    const gint items = g_menu_model_get_n_items(menu);
    for (gint i = 0; i < items; ++i) {
        gchar* accel = nullptr;
        if (g_menu_model_get_item_attribute(menu, i, "accel", "s", &accel)) {
            guint keyval = 0;
            GdkModifierType state{};
            gtk_accelerator_parse(accel, &keyval, &state);
            // An accelerator GTK cannot parse adds no key, but the item's submenu and section are
            // still followed.
            if (keyval) {
                gchar* label = nullptr;
                g_menu_model_get_item_attribute(menu, i, G_MENU_ATTRIBUTE_LABEL, "s", &label);
                keys.push_back({label ? withoutMnemonics(label) : "", characterOf(keyval), modifiersFrom(state)});
                g_free(label);
            }
            g_free(accel);
        }
        for (const char* link : {G_MENU_LINK_SUBMENU, G_MENU_LINK_SECTION}) {
            // The link comes with a reference of its own, released once the inner menu has been
            // walked.
            if (GMenuModel* inner = g_menu_model_get_item_link(menu, i, link)) {
                collect(inner, keys, depth + 1);
                g_object_unref(inner);
            }
        }
    }
}

}  // namespace

unsigned modifiersFrom(unsigned gdkState) {
    unsigned modifiers = 0;
    if (gdkState & GDK_CONTROL_MASK) modifiers |= KeyCombination::ctrl;
    if (gdkState & GDK_MOD1_MASK) modifiers |= KeyCombination::alt;
    if (gdkState & (GDK_SUPER_MASK | GDK_MOD4_MASK)) modifiers |= KeyCombination::super;
    if (gdkState & GDK_SHIFT_MASK) modifiers |= KeyCombination::shift;
    return modifiers;
}

std::optional<KeyCombination> combinationFrom(const KeyEvent& event) {
    const guint keyval = gdk_keyval_from_name(event.key.c_str());
    // An unknown name gives GDK_KEY_VoidSymbol rather than 0, so both are tested.
    if (!keyval || keyval == GDK_KEY_VoidSymbol) return std::nullopt;
    // With Shift held the event may name "R"; it is kept as "r" with the shift bit, so one key has
    // one name whatever its case.
    const guint lower = gdk_keyval_to_lower(keyval);
    if (isModifierKey(lower)) return std::nullopt;
    return fromKeyval(lower, event.modifiers);
}

std::string label(const KeyCombination& keys) {
    guint keyval = 0;
    GdkModifierType state{};
    gtk_accelerator_parse(keys.accelerator().c_str(), &keyval, &state);
    if (!keyval) return keys.displayText();
    gchar* text = gtk_accelerator_get_label(keyval, gdkModifiers(keys.modifiers));
    std::string label = text ? text : keys.displayText();
    g_free(text);
    return label;
}

std::optional<std::string> character(const KeyCombination& keys) {
    guint keyval = 0;
    GdkModifierType state{};
    gtk_accelerator_parse(keys.accelerator().c_str(), &keyval, &state);
    // The modifiers play no part: Ctrl+R gives "r".
    return keyval ? characterOf(keyval) : std::nullopt;
}

std::vector<MenuKey> menuKeys(GMenuModel* menu) {
    std::vector<MenuKey> keys;
    collect(menu, keys, 0);
    return keys;
}

}  // namespace talvor::keynames
