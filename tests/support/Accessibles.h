#pragma once

#include <atspi/atspi.h>
#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace testsupport {

// What an assistive technology reads of a program's window over the accessibility bus (the
// program started without NO_AT_BRIDGE, which scripts/with-display sets): each accessible under
// the window, depth first, with its role, name and description (GTK's is a widget's tooltip).
struct Accessible {
    std::string role, name, description;
};

namespace accessibles {

inline std::string taken(gchar* text) {
    std::string out = text ? text : "";
    g_free(text);
    return out;
}

inline void walk(AtspiAccessible* node, std::vector<Accessible>& out, int depth) {
    if (depth > 40) return;
    GError* error = nullptr;
    const gint count = atspi_accessible_get_child_count(node, &error);
    g_clear_error(&error);
    for (gint i = 0; i < count; ++i) {
        AtspiAccessible* child = atspi_accessible_get_child_at_index(node, i, &error);
        g_clear_error(&error);
        if (!child) continue;
        Accessible seen{taken(atspi_accessible_get_role_name(child, nullptr)),
                        taken(atspi_accessible_get_name(child, nullptr)),
                        taken(atspi_accessible_get_description(child, nullptr))};
        out.push_back(std::move(seen));
        walk(child, out, depth + 1);
        g_object_unref(child);
    }
}

}  // namespace accessibles

// The window named `window` of the program `pid`, read afresh, with a reference the caller drops;
// none while the program has not joined the bus or shows no such window.
inline AtspiAccessible* accessibleWindow(pid_t pid, const std::string& window) {
    static const bool joined = atspi_init() >= 0;
    if (!joined) return nullptr;
    AtspiAccessible* desktop = atspi_get_desktop(0);
    AtspiAccessible* found = nullptr;
    const gint programs = atspi_accessible_get_child_count(desktop, nullptr);
    for (gint i = 0; i < programs && !found; ++i) {
        AtspiAccessible* program = atspi_accessible_get_child_at_index(desktop, i, nullptr);
        if (!program) continue;
        if (static_cast<pid_t>(atspi_accessible_get_process_id(program, nullptr)) == pid) {
            atspi_accessible_clear_cache(program);
            const gint windows = atspi_accessible_get_child_count(program, nullptr);
            for (gint w = 0; w < windows && !found; ++w) {
                AtspiAccessible* shown = atspi_accessible_get_child_at_index(program, w, nullptr);
                if (!shown) continue;
                if (accessibles::taken(atspi_accessible_get_name(shown, nullptr)) == window)
                    found = shown;
                else
                    g_object_unref(shown);
            }
        }
        g_object_unref(program);
    }
    g_object_unref(desktop);
    return found;
}

// The accessibles of the window named `window` of the program `pid`; none without that window.
inline std::optional<std::vector<Accessible>> accessiblesOf(pid_t pid, const std::string& window) {
    AtspiAccessible* shown = accessibleWindow(pid, window);
    if (!shown) return std::nullopt;
    std::vector<Accessible> found;
    accessibles::walk(shown, found, 0);
    g_object_unref(shown);
    return found;
}

// The text of the first label in that window that begins with `start`; none without one.
inline std::optional<std::string> labelStartingWith(pid_t pid, const std::string& window, const std::string& start) {
    const std::optional<std::vector<Accessible>> read = accessiblesOf(pid, window);
    if (read)
        for (const Accessible& node : *read)
            if (node.role == "label" && node.name.starts_with(start)) return node.name;
    return std::nullopt;
}

namespace accessibles {

inline AtspiAccessible* find(AtspiAccessible* node, const std::string& role, const std::string& name, int depth) {
    if (depth > 40) return nullptr;
    const gint count = atspi_accessible_get_child_count(node, nullptr);
    for (gint i = 0; i < count; ++i) {
        AtspiAccessible* child = atspi_accessible_get_child_at_index(node, i, nullptr);
        if (!child) continue;
        if (taken(atspi_accessible_get_role_name(child, nullptr)) == role &&
            taken(atspi_accessible_get_name(child, nullptr)) == name)
            return child;
        AtspiAccessible* below = find(child, role, name, depth + 1);
        g_object_unref(child);
        if (below) return below;
    }
    return nullptr;
}

}  // namespace accessibles

// Does the first action (a button's or a menu item's click) of the accessible of `role` and
// `name` in that window, as a screen reader's user would: whether there was one to do.
inline bool pressAccessible(pid_t pid, const std::string& window, const std::string& role, const std::string& name) {
    AtspiAccessible* shown = accessibleWindow(pid, window);
    if (!shown) return false;
    AtspiAccessible* found = accessibles::find(shown, role, name, 0);
    g_object_unref(shown);
    if (!found) return false;
    AtspiAction* action = atspi_accessible_get_action_iface(found);
    const bool done = action && atspi_action_do_action(action, 0, nullptr);
    if (action) g_object_unref(action);
    g_object_unref(found);
    return done;
}

}  // namespace testsupport
