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

// The accessibles of the window named `window` of the program `pid`, read afresh; none while the
// program has not joined the bus or shows no such window.
inline std::optional<std::vector<Accessible>> accessiblesOf(pid_t pid, const std::string& window) {
    static const bool joined = atspi_init() >= 0;
    if (!joined) return std::nullopt;
    AtspiAccessible* desktop = atspi_get_desktop(0);
    std::optional<std::vector<Accessible>> found;
    GError* error = nullptr;
    const gint programs = atspi_accessible_get_child_count(desktop, &error);
    g_clear_error(&error);
    for (gint i = 0; i < programs && !found; ++i) {
        AtspiAccessible* program = atspi_accessible_get_child_at_index(desktop, i, &error);
        g_clear_error(&error);
        if (!program) continue;
        if (static_cast<pid_t>(atspi_accessible_get_process_id(program, nullptr)) == pid) {
            atspi_accessible_clear_cache(program);
            const gint windows = atspi_accessible_get_child_count(program, nullptr);
            for (gint w = 0; w < windows && !found; ++w) {
                AtspiAccessible* shown = atspi_accessible_get_child_at_index(program, w, nullptr);
                if (!shown) continue;
                if (accessibles::taken(atspi_accessible_get_name(shown, nullptr)) == window) {
                    found.emplace();
                    accessibles::walk(shown, *found, 0);
                }
                g_object_unref(shown);
            }
        }
        g_object_unref(program);
    }
    g_object_unref(desktop);
    return found;
}

}  // namespace testsupport
