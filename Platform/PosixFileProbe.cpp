/*
 * Answers questions about a file through POSIX calls: its kind and size, whether it may be read,
 * and its first bytes. Nothing is remembered between calls, so readAtMost makes its own check on
 * the file it opened.
 */
#include "Platform/PosixFileProbe.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace talvor {

std::optional<FileProbe::Status> PosixFileProbe::status(const std::filesystem::path& file) const {
    struct stat info {};
    // stat follows links, so a link to a regular file reports that file's kind and size.
    if (::stat(file.c_str(), &info) != 0) return std::nullopt;
    return Status{S_ISREG(info.st_mode), static_cast<std::uint64_t>(info.st_size)};
}

bool PosixFileProbe::isReadable(const std::filesystem::path& file) const {
    return ::access(file.c_str(), R_OK) == 0;
}

std::optional<std::string> PosixFileProbe::readAtMost(const std::filesystem::path& file, std::size_t limit) const {
    // Non-blocking, so a FIFO swapped in after the check cannot hold the main loop; the
    // descriptor is checked again before a byte is read.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return std::nullopt;
    struct stat info {};
    std::optional<std::string> bytes;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        std::string read;
        // The size is only a hint: for 10 bytes and a limit of 100, 11 are reserved.
        read.reserve(std::min<std::size_t>(limit, static_cast<std::size_t>(info.st_size) + 1));
        char chunk[1 << 16];
        bool failed = false;
        while (read.size() < limit) {
            // Capped by the room left, so a longer file is cut at the limit, not refused.
            const ssize_t got = ::read(fd, chunk, std::min(sizeof chunk, limit - read.size()));
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) failed = true;
            if (got <= 0) break;
            read.append(chunk, static_cast<std::size_t>(got));
        }
        if (!failed) bytes = std::move(read);
    }
    ::close(fd);
    return bytes;
}

}  // namespace talvor
