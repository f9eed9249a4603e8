#pragma once

#include <chrono>
#include <filesystem>
#include <optional>

namespace talvor {

// An exclusive lock that the processes changing one file take before they read and write it:
// flock(2) on a lock file of its own beside it, held while the value lives (and never longer
// than the process).
class FileLock {
public:
    // Waits up to `limit` for the lock, making the lock file (and its folder) when missing; none
    // when it cannot be opened, or another holds the lock all that time.
    [[nodiscard]] static std::optional<FileLock> acquire(const std::filesystem::path& lockFile,
                                                         std::chrono::milliseconds limit);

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
