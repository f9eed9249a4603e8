#pragma once

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/fixtures/TestData.h"
#include "tests/support/fixtures/TestPaths.h"

namespace testsupport {

// What an assistive technology reads of a program's window over the accessibility bus (the
// program started without NO_AT_BRIDGE, which scripts/with-display sets), through
// tests/support/desktop/accessibles.py: each accessible under the window, depth first, with its role,
// name and description (GTK's is a widget's tooltip), and whether it shows (a hidden widget's
// accessible is there all the same, unread).
struct Accessible {
    std::string role, name, description;
    bool showing = true;
};

namespace accessibles {

inline std::string quoted(const std::string& text) {
    std::string out = "'";
    for (const char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

inline std::string command(pid_t pid, const std::string& window) {
    const auto script = std::filesystem::path(fixturesDir()) / ".." / "support" / "desktop" / "accessibles.py";
    return "/usr/bin/python3 " + quoted(script.string()) + " " + std::to_string(pid) + " " + quoted(window);
}

}  // namespace accessibles

// The accessibles of the window named `window` of the program `pid`, read afresh; none while the
// program has not joined the bus or shows no such window.
inline std::optional<std::vector<Accessible>> accessiblesOf(pid_t pid, const std::string& window) {
    const std::optional<std::string> said = runCommand(accessibles::command(pid, window) + " 2>/dev/null");
    if (!said) return std::nullopt;
    std::vector<Accessible> read;
    for (std::size_t at = 0, end; (end = said->find('\x1e', at)) != std::string::npos; at = end + 1) {
        const std::string record = said->substr(at, end - at);
        const std::size_t first = record.find('\x1f'), second = record.find('\x1f', first + 1);
        if (second == std::string::npos) continue;
        const std::size_t third = record.find('\x1f', second + 1);
        read.push_back({record.substr(0, first), record.substr(first + 1, second - first - 1),
                        record.substr(second + 1, third == std::string::npos ? std::string::npos : third - second - 1),
                        third == std::string::npos || record.substr(third + 1) != "0"});
    }
    return read;
}

// The text of the first label in that window that begins with `start`; none without one.
inline std::optional<std::string> labelStartingWith(pid_t pid, const std::string& window, const std::string& start) {
    if (const std::optional<std::vector<Accessible>> read = accessiblesOf(pid, window))
        for (const Accessible& node : *read)
            if (node.role == "label" && node.name.starts_with(start)) return node.name;
    return std::nullopt;
}

// Does the first action (a button's or a menu item's click) of the accessible of `role` and
// `name` in that window, as a screen reader's user would: whether there was one to do.
inline bool pressAccessible(pid_t pid, const std::string& window, const std::string& role, const std::string& name) {
    return runCommand(accessibles::command(pid, window) + " " + accessibles::quoted(role) + " " +
                      accessibles::quoted(name) + " 2>/dev/null")
        .has_value();
}

}  // namespace testsupport
