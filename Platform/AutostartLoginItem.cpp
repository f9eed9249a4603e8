#include "Platform/AutostartLoginItem.h"

#include <sstream>
#include <string>
#include <system_error>

namespace talvor {

namespace {

// The entry written here is a few lines.
constexpr std::size_t kLimit = 1024 * 1024;

// An Exec argument as the desktop entry format quotes one: in double quotes, with '"', '`',
// '$' and '\' escaped by a backslash, and the backslash itself doubled once more because the
// value is a string of the file.
std::string quotedArgument(const std::string& argument) {
    std::string quoted = "\"";
    for (const char c : argument) {
        if (c == '"' || c == '`' || c == '$') quoted += "\\\\";
        if (c == '\\') quoted += "\\\\\\";
        quoted += c;
    }
    return quoted + "\"";
}

}  // namespace

AutostartLoginItem::AutostartLoginItem(std::filesystem::path configHome, std::filesystem::path program)
    : file_(std::move(configHome) / "autostart" / "talvor-planner.desktop"), program_(std::move(program)) {}

bool AutostartLoginItem::isEnabled() const {
    const std::optional<std::string> entry = files_.read(file_, kLimit);
    if (!entry) return false;
    std::istringstream lines(*entry);
    for (std::string line; std::getline(lines, line);)
        if (line == "Hidden=true") return false;
    return true;
}

bool AutostartLoginItem::setEnabled(bool enabled) {
    if (!enabled) {
        std::error_code error;
        std::filesystem::remove(file_, error);
        return !error;
    }
    const std::string entry =
        "[Desktop Entry]\n"
        "Type=Application\n"
        "Name=Talvor Planner\n"
        "Exec=" +
        quotedArgument(program_.string()) +
        "\n"
        "Icon=com.talvorplanner.TalvorPlanner\n"
        "X-GNOME-Autostart-enabled=true\n";
    return !files_.writeAtomically(file_, entry);
}

}  // namespace talvor
