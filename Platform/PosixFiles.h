#pragma once

#include "Platform/Files.h"

namespace talvor {

// The file system through POSIX calls.
class PosixFiles final : public Files {
public:
    [[nodiscard]] std::optional<std::string> read(const std::filesystem::path& file, std::size_t limit) const override;
    [[nodiscard]] bool isReadable(const std::filesystem::path& file) const override;
    [[nodiscard]] bool exists(const std::filesystem::path& path) const override;
    [[nodiscard]] bool isLink(const std::filesystem::path& path) const override;
    // Writes a temporary file beside the target (0600), syncs it and renames it over the target.
    [[nodiscard]] std::error_code writeAtomically(const std::filesystem::path& file, std::string_view bytes) override;
    [[nodiscard]] std::error_code move(const std::filesystem::path& from, const std::filesystem::path& to) override;
    [[nodiscard]] std::optional<std::vector<Entry>> list(const std::filesystem::path& folder) const override;
    [[nodiscard]] std::error_code removeAll(const std::filesystem::path& path) override;
};

}  // namespace talvor
