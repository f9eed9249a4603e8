/*
 * Reads, replaces, moves, lists and removes files through POSIX calls and std::filesystem. Reading
 * goes through openRegular, which checks the descriptor it has opened, so the file checked is the
 * file read. Writing fills a temporary file beside the target and renames it into place. Failures
 * come back as none, false or an error code, and no state is kept between calls.
 */
#include "Platform/PosixFiles.h"

#include <cerrno>
#include <cstdint>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace talvor {

namespace {

// Call it straight after the failing call, before another one can overwrite errno.
std::error_code lastError() {
    return {errno, std::generic_category()};
}

// Opens a regular file of at most `limit` bytes for reading; -1 for anything else (a folder, a
// fifo that would block, a file too large).
int openRegular(const std::filesystem::path& file, std::size_t limit) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return -1;
    struct stat status {};
    // A file of exactly the limit passes; one byte more is refused.
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || static_cast<std::uintmax_t>(status.st_size) > limit) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

std::optional<std::string> PosixFiles::read(const std::filesystem::path& file, std::size_t limit) const {
    const int fd = openRegular(file, limit);
    if (fd < 0) return std::nullopt;
    // Starts as an empty string rather than none, so that an empty file reads as "" and only a
    // failure gives none.
    std::optional<std::string> content(std::in_place);
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got > 0) {
            content->append(buffer, static_cast<std::size_t>(got));
            // One that grew past the limit while it was read is refused as well.
            if (content->size() > limit) {
                content.reset();
                break;
            }
        } else if (got == 0) {
            break;
        } else if (errno != EINTR) {
            content.reset();
            break;
        }
    }
    ::close(fd);
    return content;
}

bool PosixFiles::isReadable(const std::filesystem::path& file) const {
    // Opening says it for every user, root included, where the permission bits would not.
    const int fd = openRegular(file, SIZE_MAX);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

bool PosixFiles::exists(const std::filesystem::path& path) const {
    struct stat status {};
    // lstat looks at the entry itself, so a link whose target is missing still exists.
    return ::lstat(path.c_str(), &status) == 0;
}

bool PosixFiles::isLink(const std::filesystem::path& path) const {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
}

std::error_code PosixFiles::writeAtomically(const std::filesystem::path& file, std::string_view bytes) {
    std::error_code error;
    std::filesystem::create_directories(file.parent_path(), error);
    if (error) return error;
    // In the target's own folder, because rename cannot cross file systems. mkostemp writes the
    // chosen name over the X's, hence a string that can be changed.
    std::string temporary = (file.parent_path() / ("." + file.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);  // 0600 from the start
    if (fd < 0) return lastError();
    // A write may take only part: with 10 bytes and 4 written, the next one starts at the fifth.
    for (std::size_t done = 0; done < bytes.size() && !error;) {
        const ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (written >= 0) {
            done += static_cast<std::size_t>(written);
        } else if (errno != EINTR) {
            error = lastError();
        }
    }
    // The bytes are flushed before the rename, so that the name does not come to stand for content
    // still unwritten after a crash.
    if (!error && ::fsync(fd) != 0) error = lastError();
    // Closed whatever happened before, but an earlier error is the one reported.
    if (::close(fd) != 0 && !error) error = lastError();
    if (!error && ::rename(temporary.c_str(), file.c_str()) != 0) error = lastError();
    // On failure the target keeps its old content, and only the temporary file is removed.
    if (error) ::unlink(temporary.c_str());
    return error;
}

std::error_code PosixFiles::move(const std::filesystem::path& from, const std::filesystem::path& to) {
    // An existing file at the new path is replaced; a move to another file system fails with an
    // error.
    return ::rename(from.c_str(), to.c_str()) == 0 ? std::error_code() : lastError();
}

std::optional<std::vector<Files::Entry>> PosixFiles::list(const std::filesystem::path& folder) const {
    DIR* directory = ::opendir(folder.c_str());
    if (!directory) return std::nullopt;
    std::vector<Entry> entries;
    while (const dirent* item = ::readdir(directory)) {
        const std::string_view name = item->d_name;
        if (name == "." || name == "..") continue;
        // An entry that cannot be examined, such as one removed meanwhile, is still listed,
        // without a time.
        Entry entry{folder / name, std::nullopt};
        struct stat status {};
        // The entry itself: a link is not followed.
        if (::fstatat(::dirfd(directory), item->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0) {
            entry.modified =
                std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
                    std::chrono::seconds(status.st_mtim.tv_sec) + std::chrono::nanoseconds(status.st_mtim.tv_nsec)));
        }
        entries.push_back(std::move(entry));
    }
    ::closedir(directory);
    return entries;
}

std::error_code PosixFiles::removeAll(const std::filesystem::path& path) {
    // remove_all removes a link itself and never descends through one.
    std::error_code error;
    // A path that does not exist is no error.
    std::filesystem::remove_all(path, error);
    return error;
}

}  // namespace talvor
