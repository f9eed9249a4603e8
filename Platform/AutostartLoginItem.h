#pragma once

#include <filesystem>

#include "Platform/LoginItem.h"
#include "Platform/PosixFiles.h"

namespace talvor {

// Start at login as the XDG autostart desktop file "talvor-planner.desktop" in
// `configHome`/autostart: enabled while that file exists without "Hidden=true", whoever made
// it; enabling writes it (atomically), disabling removes it.
class AutostartLoginItem final : public LoginItem {
public:
    AutostartLoginItem(std::filesystem::path configHome, std::filesystem::path program);

    [[nodiscard]] bool isEnabled() const override;
    bool setEnabled(bool enabled) override;

    [[nodiscard]] const std::filesystem::path& file() const { return file_; }

private:
    std::filesystem::path file_;
    std::filesystem::path program_;
    PosixFiles files_;
};

}  // namespace talvor
