#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>

#include "Platform/FileProbe.h"

namespace talvor {

// A file or link waiting to be attached to an assignment by quick add, however it came: shared,
// opened with the program, or the front page of highlighted text.
struct PendingAttachment {
    struct Link {
        std::string url;  // absolute address
        std::string label;
        friend bool operator==(const Link&, const Link&) = default;
    };
    struct File {
        std::filesystem::path path;
        friend bool operator==(const File&, const File&) = default;
    };
    // 25 MB.
    static constexpr std::uint64_t kMaximumBytes = 26'214'400;

    std::variant<Link, File> value;

    // A file's last path component; a link's label, else its host as written, else its text.
    [[nodiscard]] std::string label() const;
    // "application/pdf", an image type, or none (links, other files).
    [[nodiscard]] std::optional<std::string> mimeType() const;
    // Why it cannot be attached, checked afresh on each call; only regular files pass.
    [[nodiscard]] std::optional<std::string> problem(const FileProbe& files) const;

    [[nodiscard]] const File* file() const { return std::get_if<File>(&value); }
    [[nodiscard]] const Link* link() const { return std::get_if<Link>(&value); }
    friend bool operator==(const PendingAttachment&, const PendingAttachment&) = default;
};

// The host of an address as written (user, port and brackets left out); none without one.
[[nodiscard]] std::optional<std::string> writtenHost(const std::string& url);

}  // namespace talvor
