/*
 * Wraps the file system calls for reading, listing and replacing files. The functions that make,
 * write or rename give the system's error back as a std::error_code, while reading, listing and
 * removing signal failure through an empty result or false. writeAtomically makes the folders
 * first, fills a temporary file and renames it over the target as its last step.
 */
#include "Shared/SharedFolder.h"

#include <cerrno>
#include <cstdlib>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Platform/PosixFiles.h"

namespace talvor::SharedFolder {

std::optional<std::string> readRegular(const std::filesystem::path& file, std::size_t limit) {
    return PosixFiles().read(file, limit);
}

std::vector<std::string> names(const std::filesystem::path& folder) {
    std::vector<std::string> out;
    DIR* directory = ::opendir(folder.c_str());
    if (!directory) return out;
    while (const dirent* entry = ::readdir(directory)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") out.emplace_back(name);
    }
    ::closedir(directory);
    return out;
}

namespace {

std::error_code lastError() {
    return {errno, std::generic_category()};
}

}  // namespace

std::error_code makeFolders(const std::filesystem::path& folder) {
    if (folder.empty()) return {};
    struct stat status {};
    if (::stat(folder.c_str(), &status) == 0)
        return S_ISDIR(status.st_mode) ? std::error_code() : std::make_error_code(std::errc::not_a_directory);
    // Parents come first: for "/d/a/b" with only "/d" present, "a" is made before "b". The
    // recursion ends at an existing folder, the root or an empty path.
    if (folder.has_relative_path() && folder.parent_path() != folder)
        if (auto error = makeFolders(folder.parent_path())) return error;
    // EEXIST is accepted because another process may make the folder between the stat and this
    // call.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return lastError();
    return {};
}

std::error_code writeAtomically(const std::filesystem::path& file, std::string_view bytes, Durability durability) {
    if (auto error = makeFolders(file.parent_path())) return error;
    // The temporary sits in the target's own folder because a rename cannot cross file systems.
    std::string temporary = (file.parent_path() / ("." + file.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);  // 0600 from the start
    if (fd < 0) return lastError();
    std::error_code error;
    // A write may take fewer bytes than asked: if 4 of 10 go out, the next call offers the
    // remaining 6. An interrupted call is repeated from the same place.
    for (std::size_t done = 0; done < bytes.size() && !error;) {
        const ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (written >= 0)
            done += static_cast<std::size_t>(written);
        else if (errno != EINTR)
            error = lastError();
    }
    if (!error && durability == Durability::synced && ::fsync(fd) != 0) error = lastError();
    // Closed even after a failure, so the descriptor does not leak; the earlier error is the one
    // kept.
    if (::close(fd) != 0 && !error) error = lastError();
    if (!error && ::rename(temporary.c_str(), file.c_str()) != 0) error = lastError();
    if (error) ::unlink(temporary.c_str());
    return error;
}

std::error_code rename(const std::filesystem::path& from, const std::filesystem::path& to) {
    return ::rename(from.c_str(), to.c_str()) == 0 ? std::error_code() : lastError();
}

bool remove(const std::filesystem::path& entry) {
    return ::unlink(entry.c_str()) == 0;
}

}  // namespace talvor::SharedFolder
