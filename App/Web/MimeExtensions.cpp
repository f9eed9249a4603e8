/*
 * Builds a map from MIME type to preferred extension out of globs2 texts and answers lookups from
 * it. System files are read in order of precedence, either at once or at the first lookup, and all
 * texts go through addTo, which keeps one best entry per type. Because ties go to the entry read
 * first, the order of folders and lines is part of the result.
 */
#include "App/Web/MimeExtensions.h"

#include <charconv>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <utility>

namespace talvor {

namespace {

// "*.tar.gz" -> "tar.gz"; none for patterns with wildcards past the first, folders or no dot.
std::optional<std::string> extensionOf(std::string_view pattern) {
    // "*." alone has nothing after the point and gives no extension.
    if (!pattern.starts_with("*.") || pattern.size() == 2) return std::nullopt;
    const std::string_view extension = pattern.substr(2);
    if (extension.find_first_of("*?[]/\\") != std::string_view::npos) return std::nullopt;
    return std::string(extension);
}

std::vector<std::filesystem::path> dataFolders() {
    std::vector<std::filesystem::path> folders;
    const char* home = std::getenv("XDG_DATA_HOME");
    // An empty or relative value is passed over in favour of the folder under HOME.
    if (home && *home == '/') {
        folders.emplace_back(home);
    } else if (const char* user = std::getenv("HOME")) {
        folders.push_back(std::filesystem::path(user) / ".local" / "share");
    }
    const char* dirs = std::getenv("XDG_DATA_DIRS");
    // An empty list counts as unset. Relative or empty entries in a list are skipped below.
    std::string_view list = dirs && *dirs ? dirs : "/usr/local/share:/usr/share";
    while (!list.empty()) {
        const std::size_t colon = list.find(':');
        const std::string_view entry = list.substr(0, colon);
        if (entry.starts_with('/')) folders.emplace_back(entry);
        list = colon == std::string_view::npos ? std::string_view() : list.substr(colon + 1);
    }
    return folders;
}

}  // namespace

void MimeExtensions::add(std::string_view globs2) {
    addTo(best_, globs2);
}

void MimeExtensions::addTo(Registry& registry, std::string_view globs2) {
    while (!globs2.empty()) {
        const std::size_t end = globs2.find('\n');
        std::string_view line = globs2.substr(0, end);
        globs2 = end == std::string_view::npos ? std::string_view() : globs2.substr(end + 1);
        if (line.empty() || line.front() == '#') continue;
        const std::size_t first = line.find(':');
        // A missing first colon is passed on as npos, so the one test below covers both colons.
        const std::size_t second = first == std::string_view::npos ? first : line.find(':', first + 1);
        if (second == std::string_view::npos) continue;
        int weight = 0;
        const auto [at, error] = std::from_chars(line.data(), line.data() + first, weight);
        // The whole field must be a number: "50x" is skipped, not read as 50.
        if (error != std::errc() || at != line.data() + first) continue;
        const std::string_view type = line.substr(first + 1, second - first - 1);
        std::string_view pattern = line.substr(second + 1);
        pattern = pattern.substr(0, pattern.find(':'));
        const auto extension = extensionOf(pattern);
        if (!extension) continue;
        auto found = registry.find(type);
        if (found == registry.end()) found = registry.emplace(std::string(type), Best{}).first;
        // Strictly greater, so equal weights keep the earlier entry: "50:image/jpeg:*.jpg"
        // followed by "50:image/jpeg:*.jpeg" stays "jpg". The starting weight of -1 lets an entry
        // of weight 0 in.
        if (weight > found->second.weight) found->second = Best{weight, *extension};
    }
}

void MimeExtensions::addSystemTo(Registry& registry) {
    for (const auto& folder : dataFolders()) {
        std::ifstream in(folder / "mime" / "globs2", std::ios::binary);
        if (!in) continue;
        std::stringstream text;
        text << in.rdbuf();
        addTo(registry, text.str());
    }
}

MimeExtensions MimeExtensions::fromSystem() {
    MimeExtensions registry;
    addSystemTo(registry.best_);
    return registry;
}

MimeExtensions MimeExtensions::fromSystemWhenAsked() {
    MimeExtensions registry;
    registry.systemUnread_ = true;
    return registry;
}

std::optional<std::string> MimeExtensions::preferred(std::string_view mimeType) const {
    // The flag is cleared as it is read, so the files are read at most once, even when none is
    // found. This const method changes members, so calls from several threads need the caller's
    // own lock.
    if (std::exchange(systemUnread_, false)) addSystemTo(best_);
    const auto found = best_.find(mimeType);
    if (found == best_.end()) return std::nullopt;
    return found->second.extension;
}

}  // namespace talvor
