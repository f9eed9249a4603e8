#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "Platform/Log.h"

namespace talvor {

// The file system as the shell's features use it. Nothing here throws: a failure is an
// absent result or an error code.
class Files {
public:
    struct Entry {
        std::filesystem::path path;
        // When its content last changed, of a link the link's own; none when it cannot be read.
        std::optional<std::chrono::system_clock::time_point> modified;
    };

    virtual ~Files() = default;

    // The whole content of a regular file of at most `limit` bytes; none when the file is
    // missing, unreadable, not a regular file or larger. Each caller's limit lies well above
    // what its file holds: a file grown past it is refused without being read.
    [[nodiscard]] virtual std::optional<std::string> read(const std::filesystem::path& file,
                                                          std::size_t limit) const = 0;
    // Whether the process may open the regular file for reading.
    [[nodiscard]] virtual bool isReadable(const std::filesystem::path& file) const = 0;
    [[nodiscard]] virtual bool exists(const std::filesystem::path& path) const = 0;
    // Whether the path names a symbolic link itself, whatever it leads to.
    [[nodiscard]] virtual bool isLink(const std::filesystem::path& path) const = 0;
    // Replaces the content in one step: a reader, also after a crash, sees the old content or
    // the new, never a mix. Makes the missing folders above it. On failure the old content stays.
    [[nodiscard]] virtual std::error_code writeAtomically(const std::filesystem::path& file,
                                                          std::string_view bytes) = 0;
    // Renames within one file system, replacing what `to` names.
    [[nodiscard]] virtual std::error_code move(const std::filesystem::path& from, const std::filesystem::path& to) = 0;
    // The entries directly inside the folder, hidden ones included, in no set order; none when
    // it cannot be listed.
    [[nodiscard]] virtual std::optional<std::vector<Entry>> list(const std::filesystem::path& folder) const = 0;
    // Removes the entry with everything inside it. A link goes itself; what it leads to stays.
    [[nodiscard]] virtual std::error_code removeAll(const std::filesystem::path& path) = 0;
};

// The program clears only folders of its own: one that is itself a link leads to a place that is
// not the program's to clear. Whether `folder` is such a link, which `log` (when set) is told in
// one line naming it `what`.
[[nodiscard]] inline bool leftAloneAsLink(const Files& files, const std::filesystem::path& folder,
                                          std::string_view what, const Log& log) {
    if (!files.isLink(folder)) return false;
    if (log) log(std::string(what) + " " + folder.string() + " is a link; it is not cleaned up");
    return true;
}

}  // namespace talvor
