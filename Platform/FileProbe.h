#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace talvor {

// Files handed in from outside (opened with the program, dropped into the inbox): what they
// are before anything opens them, and their bytes with a cap.
class FileProbe {
public:
    struct Status {
        bool regular = false;
        std::uint64_t size = 0;
    };
    virtual ~FileProbe() = default;

    // Without opening the file; none when it cannot be looked up.
    [[nodiscard]] virtual std::optional<Status> status(const std::filesystem::path& file) const = 0;
    // Whether the process may read it, without opening it.
    [[nodiscard]] virtual bool isReadable(const std::filesystem::path& file) const = 0;
    // At most `limit` bytes of a regular file; none when it is not one or cannot be read. A
    // FIFO or device put in its place is never waited on.
    [[nodiscard]] virtual std::optional<std::string> readAtMost(const std::filesystem::path& file,
                                                                std::size_t limit) const = 0;
};

}  // namespace talvor
