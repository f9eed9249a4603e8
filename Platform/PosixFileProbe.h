/*
 * Declares a FileProbe that asks the POSIX file system directly and adds no state of its own
 * between calls.
 */
#pragma once

#include "Platform/FileProbe.h"

namespace talvor {

class PosixFileProbe final : public FileProbe {
public:
    std::optional<Status> status(const std::filesystem::path& file) const override;
    bool isReadable(const std::filesystem::path& file) const override;
    std::optional<std::string> readAtMost(const std::filesystem::path& file, std::size_t limit) const override;
};

}  // namespace talvor
