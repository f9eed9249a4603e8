#pragma once

#include <filesystem>

namespace talvor {

// Where the program keeps its files, by the XDG base-directory rules.
struct Folders {
    // Support files shared with the widgets and the share program ("Talvor Planner" in the
    // user's data folder): the folder the core's local store uses.
    std::filesystem::path support;
    // The preferences and other settings ("talvor-planner" in the user's config folder).
    std::filesystem::path config;
    // The user's data folder ($XDG_DATA_HOME, else ~/.local/share): desktop files and icons.
    std::filesystem::path data;

    // From the environment, the home folder falling back on the account database.
    [[nodiscard]] static Folders fromEnvironment();
};

}  // namespace talvor
