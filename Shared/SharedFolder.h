#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// The file calls the program and its widgets make on the support folder they share, one system
// call per file, so that either side meets the other's files whole, or missing, or skips them.
namespace talvor::SharedFolder {

// The whole content of a regular file of at most `limit` bytes; none for anything else. A FIFO
// or device is refused without being read, and the open never blocks.
[[nodiscard]] std::optional<std::string> readRegular(const std::filesystem::path& file, std::size_t limit);
// The entries' names in the order the file system lists them; empty when it cannot be listed.
[[nodiscard]] std::vector<std::string> names(const std::filesystem::path& folder);
// Unlinks one entry: a symbolic link, not its target; never a folder's contents.
bool remove(const std::filesystem::path& entry);

}  // namespace talvor::SharedFolder
