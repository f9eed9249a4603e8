#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "Morvane/Runtime/Task.h"
#include "Platform/Files.h"
#include "Platform/Log.h"
#include "Platform/Processes.h"

namespace talvor {

// Makes the desktop know the program, for this user: its desktop file (from the installed
// template, with the running program's path) in <data>/applications, beside it the share
// program's (naming "talvor-share" beside this program, and claiming none of the template's
// types) when that is installed, its icon in <data>/icons, its search providers (GNOME's,
// KRunner's) and its D-Bus service, and, when the desktop file was new or changed, the program
// as the handler of "talvorplanner:" links (`xdg-mime default`); then, when a desktop file was
// written or the folder's cache of types (mimeinfo.cache) does not name the program's, that
// cache made anew (`update-desktop-database`). Run at each launch of a program run from its
// build folder (its resources hold `kBuildFolderMarker`): once done, it only reads. An installed
// program's files are the install's own, and it writes none.
class DesktopSetup {
public:
    static constexpr const char* kBuildFolderMarker = "build-folder";
    static constexpr const char* kDesktopFileName = "com.talvorplanner.TalvorPlanner.desktop";
    static constexpr const char* kIconFileName = "com.talvorplanner.TalvorPlanner.svg";
    // The desktop's search reaches the program through these, and its D-Bus service starts it.
    static constexpr const char* kSearchProviderFileName = "com.talvorplanner.TalvorPlanner.search-provider.ini";
    static constexpr const char* kServiceFileName = "com.talvorplanner.TalvorPlanner.service";
    static constexpr const char* kRunnerFileName = "com.talvorplanner.TalvorPlanner.krunner.desktop";
    // The installed one is offered by file managers' "Open with" for the types it takes, never
    // made their default; the build folder's claims none.
    static constexpr const char* kShareDesktopFileName = "talvor-share.desktop";

    struct Places {
        std::filesystem::path program;    // the running program, absolute
        std::filesystem::path resources;  // the installed template and icon
        std::filesystem::path data;       // the user's data folder ($XDG_DATA_HOME)
    };

    // A failure of any step is logged once and ends the set-up; nothing is retried.
    // `iconWritten`, when given, is told as soon as the icon was written (or its write failed),
    // before the rest.
    static morvane::Task<void> run(Places places, Files& files, Processes& processes, Log log,
                                   std::function<void()> iconWritten = {});

    // The D-Bus service template with its Exec line naming `program`, quoted for the bus.
    [[nodiscard]] static std::string serviceFile(const std::string& serviceTemplate,
                                                 const std::filesystem::path& program);
    // The template with each Exec line that names the program by its bare name (the file name
    // of `program`) naming `program`, quoted for a desktop file; other commands stay as written.
    [[nodiscard]] static std::string desktopFile(const std::string& desktopTemplate,
                                                 const std::filesystem::path& program);
};

}  // namespace talvor
