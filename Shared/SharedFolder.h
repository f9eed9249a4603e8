#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

// The file calls the program and its widgets make on the support folder they share, one system
// call per file, so that either side meets the other's files whole, or missing, or skips them.
namespace talvor::SharedFolder {

// The whole content of a regular file of at most `limit` bytes; none for anything else. A FIFO
// or device is refused without being read, and the open never blocks.
[[nodiscard]] std::optional<std::string> readRegular(const std::filesystem::path& file, std::size_t limit);
// The entries' names in the order the file system lists them; empty when it cannot be listed.
[[nodiscard]] std::vector<std::string> names(const std::filesystem::path& folder);
// The program's side. Missing folders of `folder` are made 0700: the planner's titles are the
// user's alone, whoever else may list the data folder. An existing folder is left as it is.
std::error_code makeFolders(const std::filesystem::path& folder);
// Whether a write waits for the disk before the rename: a file made anew from the next state
// the program receives need not, since a crash loses nothing it cannot make again.
enum class Durability { synced, rebuilt };
// Replaces the file in one rename of a 0600 temporary beside it, after making its folders: a
// reader meets the old content or the new one. On failure the old content stays.
std::error_code writeAtomically(const std::filesystem::path& file, std::string_view bytes,
                                Durability durability = Durability::synced);
// Renames within the folder, replacing what `to` names.
std::error_code rename(const std::filesystem::path& from, const std::filesystem::path& to);
// Unlinks one entry: a symbolic link, not its target; never a folder's contents.
bool remove(const std::filesystem::path& entry);

}  // namespace talvor::SharedFolder
