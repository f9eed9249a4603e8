#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <optional>
#include <system_error>

namespace talvor {

// An exclusive lock that the processes changing one file take before they read and write it:
// flock(2) on a lock file of its own beside it, held while the value lives (and never longer
// than the process). Two descriptors of one process exclude each other like two processes.
class FileLock {
public:
    // Waits up to `limit` for the lock, making the lock file (and its folder) when missing. None
    // when it cannot be had, and `error` says why: `std::errc::timed_out` when another held it
    // all that time, `std::errc::operation_canceled` when `stop` was set while waiting, else why
    // the lock file could not be opened.
    [[nodiscard]] static std::optional<FileLock> acquire(const std::filesystem::path& lockFile,
                                                         std::chrono::milliseconds limit, std::error_code& error,
                                                         const std::atomic<bool>* stop = nullptr);

    FileLock(FileLock&& other) noexcept;
    FileLock& operator=(FileLock&&) = delete;
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    ~FileLock();

private:
    explicit FileLock(int descriptor) : descriptor_(descriptor) {}
    int descriptor_ = -1;
};

}  // namespace talvor
