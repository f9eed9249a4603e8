#include "App/DesktopSetup.h"

#include <sstream>
#include <vector>

namespace talvor {

namespace {

// The desktop entries and the icon are a few hundred bytes each.
constexpr std::size_t kResourceLimit = 1024 * 1024;

// A desktop file's Exec argument: quoted when it holds a reserved character, with '"', '`',
// '$' and '\' escaped inside the quotes; then every '\' doubled again, since the whole value
// is read as a string with its own escapes.
std::string execArgument(const std::string& path) {
    constexpr std::string_view kReserved = " \t\n\"'\\><~|&;$*?#()`";
    std::string argument;
    if (path.find_first_of(kReserved) == std::string::npos) {
        argument = path;
    } else {
        argument = "\"";
        for (const char c : path) {
            if (c == '"' || c == '`' || c == '$' || c == '\\') argument += '\\';
            argument += c;
        }
        argument += '"';
    }
    std::string value;
    for (const char c : argument) {
        if (c == '\\') value += '\\';
        value += c;
    }
    return value;
}

// Whether the file was written (false: it already held the content); none when writing failed.
std::optional<bool> replaceIfDifferent(Files& files, const std::filesystem::path& file, const std::string& content,
                                       const Log& log) {
    // A longer file differs anyway: it is not read.
    if (files.read(file, content.size()) == content) return false;
    if (const std::error_code error = files.writeAtomically(file, content)) {
        log("cannot write " + file.string() + ": " + error.message());
        return std::nullopt;
    }
    return true;
}

bool ranWell(const std::optional<Processes::Result>& result) {
    return result && result->exitStatus == 0;
}

std::string howItEnded(const std::optional<Processes::Result>& result) {
    return result ? "ended with status " + std::to_string(result->exitStatus) : "could not be run";
}

// The desktop finds a program for a type (links' "talvorplanner:" too) in the folder's cache of
// the types its desktop files take, not in the files: a folder whose cache misses ours was
// written by a run before one that refreshed it, or without the tool.
bool cacheNamesOurs(Files& files, const std::filesystem::path& applications) {
    const std::optional<std::string> cache = files.read(applications / "mimeinfo.cache", kResourceLimit);
    return cache && cache->find(DesktopSetup::kDesktopFileName) != std::string::npos;
}

// A desktop file that claims no type. The share's claims in the student's own folder, which
// comes first, would make it what opens every PDF and image the student chose no program for.
std::string claimingNoType(const std::string& desktop) {
    std::istringstream lines(desktop);
    std::string out;
    for (std::string line; std::getline(lines, line);)
        if (!line.starts_with("MimeType=")) out += line + '\n';
    return out;
}

// Without the tool (desktop-file-utils) the launch goes on, the cache as it was.
morvane::Task<void> refreshDesktopDatabase(std::filesystem::path applications, Processes& processes, Log log) {
    std::vector<std::string> command{"update-desktop-database", "-q", applications.string()};
    const std::optional<Processes::Result> result = co_await processes.run(std::move(command));
    if (!ranWell(result))
        log("cannot refresh the desktop database of " + applications.string() + ": update-desktop-database " +
            howItEnded(result));
}

}  // namespace

std::string DesktopSetup::serviceFile(const std::string& serviceTemplate, const std::filesystem::path& program) {
    // The bus splits the line as a shell would: a path in single quotes, each ' as '\''.
    std::string quoted = "'";
    for (const char c : program.string()) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    quoted += "'";
    std::istringstream lines(serviceTemplate);
    std::string out;
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("Exec=")) {
            const std::size_t arguments = line.find(' ');
            line = "Exec=" + quoted + (arguments == std::string::npos ? std::string() : line.substr(arguments));
        }
        out += line + '\n';
    }
    return out;
}

std::string DesktopSetup::desktopFile(const std::string& desktopTemplate, const std::filesystem::path& program) {
    const std::string bare = "Exec=" + program.filename().string();
    std::istringstream lines(desktopTemplate);
    std::string out;
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with(bare) && (line.size() == bare.size() || line[bare.size()] == ' ')) {
            // The template names the program by its bare name; the user's copy names this one.
            line = "Exec=" + execArgument(program.string()) + line.substr(bare.size());
        }
        out += line;
        out += '\n';
    }
    return out;
}

morvane::Task<void> DesktopSetup::run(Places places, Files& files, Processes& processes, Log log,
                                      std::function<void()> iconWritten) {
    if (!files.exists(places.resources / kBuildFolderMarker)) co_return;
    const std::optional<std::string> desktopTemplate = files.read(places.resources / kDesktopFileName, kResourceLimit);
    const std::optional<std::string> icon = files.read(places.resources / kIconFileName, kResourceLimit);
    if (!desktopTemplate || !icon) {
        log("cannot set up the desktop file: the program's resources in " + places.resources.string() + " are missing");
        co_return;
    }
    const std::filesystem::path iconFile = places.data / "icons/hicolor/scalable/apps" / kIconFileName;
    const std::optional<bool> iconWrite = replaceIfDifferent(files, iconFile, *icon, log);
    // A failed write may still have made the icon's folders.
    if (iconWritten && iconWrite != false) iconWritten();
    if (!iconWrite.has_value()) co_return;
    const std::filesystem::path desktop = places.data / "applications" / kDesktopFileName;
    const std::optional<bool> written =
        replaceIfDifferent(files, desktop, desktopFile(*desktopTemplate, places.program), log);
    if (!written) co_return;
    // The search providers and the service, where the desktop looks for the user's own.
    const struct {
        const char* name;
        std::filesystem::path folder;
        bool service;
    } searchFiles[] = {{kSearchProviderFileName, "gnome-shell/search-providers", false},
                       {kRunnerFileName, "krunner/dbusplugins", false},
                       {kServiceFileName, "dbus-1/services", true}};
    for (const auto& file : searchFiles) {
        const std::optional<std::string> content = files.read(places.resources / file.name, kResourceLimit);
        if (!content) continue;
        if (!replaceIfDifferent(files, places.data / file.folder / file.name,
                                file.service ? serviceFile(*content, places.program) : *content, log))
            co_return;
    }
    bool shareWritten = false;
    if (const std::optional<std::string> share = files.read(places.resources / kShareDesktopFileName, kResourceLimit)) {
        const std::filesystem::path shareProgram = places.program.parent_path() / "talvor-share";
        const std::optional<bool> write =
            replaceIfDifferent(files, places.data / "applications" / kShareDesktopFileName,
                               claimingNoType(desktopFile(*share, shareProgram)), log);
        if (!write) co_return;
        shareWritten = *write;
    }
    if (*written) {
        std::vector<std::string> command{"xdg-mime", "default", kDesktopFileName, "x-scheme-handler/talvorplanner"};
        const std::optional<Processes::Result> result = co_await processes.run(std::move(command));
        if (!ranWell(result))
            log("cannot make the program the handler of talvorplanner: links: xdg-mime " + howItEnded(result));
    }
    const std::filesystem::path applications = places.data / "applications";
    if (*written || shareWritten || !cacheNamesOurs(files, applications))
        co_await refreshDesktopDatabase(applications, processes, log);
}

}  // namespace talvor
