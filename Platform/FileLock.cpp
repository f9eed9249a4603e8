/*
 * Takes an exclusive flock by trying without blocking and sleeping 5 ms between tries, so that the
 * stop flag and the time limit are noticed while waiting.
 */
#include "Platform/FileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <thread>
#include <utility>

namespace talvor {

std::optional<FileLock> FileLock::acquire(const std::filesystem::path& lockFile, std::chrono::milliseconds limit,
                                          std::error_code& error, const std::atomic<bool>* stop) {
    error.clear();
    std::error_code ignored;
    std::filesystem::create_directories(lockFile.parent_path(), ignored);
    // O_CLOEXEC keeps a program started later from inheriting the descriptor, and with it the
    // lock. O_NOFOLLOW makes a symbolic link at this path an error. A folder that could not be
    // made shows up here as a failed open.
    const int descriptor = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (descriptor < 0) {
        error = std::error_code(errno, std::generic_category());
        return std::nullopt;
    }
    // Owns the descriptor from here on, so each early return below closes it.
    FileLock lock(descriptor);
    const auto giveUp = std::chrono::steady_clock::now() + limit;
    // Writers hold it for one read and one write: a short poll, which a stop can end.
    while (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK && errno != EINTR) {
            error = std::error_code(errno, std::generic_category());
            return std::nullopt;
        }
        if (stop && stop->load()) {
            error = std::make_error_code(std::errc::operation_canceled);
            return std::nullopt;
        }
        // Checked after a try, so a zero limit still gets one attempt.
        if (std::chrono::steady_clock::now() >= giveUp) {
            error = std::make_error_code(std::errc::timed_out);
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return lock;
}

// The -1 left behind keeps the moved-from object's destructor from closing the descriptor and
// releasing the lock.
FileLock::FileLock(FileLock&& other) noexcept : descriptor_(std::exchange(other.descriptor_, -1)) {}

FileLock::~FileLock() {
    // Closing the only descriptor of the open file releases its lock.
    if (descriptor_ >= 0) ::close(descriptor_);
}

}  // namespace talvor
