/*
 * Builds the program's folder paths from the environment, with fallbacks for variables that are
 * missing or not absolute.
 */
#include "Platform/Folders.h"

#include <cstdlib>

#include <pwd.h>
#include <unistd.h>

#include "Morvane/Sync/LocalStore.h"

namespace talvor {

namespace {

std::filesystem::path home() {
    // A relative or empty HOME counts as unset; the account's entry is asked next, and "/" is the
    // last resort.
    if (const char* home = std::getenv("HOME"); home && *home == '/') return home;
    const passwd* entry = ::getpwuid(::getuid());
    return entry && entry->pw_dir ? entry->pw_dir : "/";
}

// An XDG variable counts only when it holds an absolute path.
std::filesystem::path xdg(const char* variable, const char* fallback) {
    if (const char* value = std::getenv(variable); value && *value == '/') return value;
    return home() / fallback;
}

}  // namespace

Folders Folders::fromEnvironment() {
    return Folders{
        .support = morvane::LocalStore::defaultRoot(),
        .config = xdg("XDG_CONFIG_HOME", ".config") / "talvor-planner",
        .data = xdg("XDG_DATA_HOME", ".local/share"),
    };
}

}  // namespace talvor
