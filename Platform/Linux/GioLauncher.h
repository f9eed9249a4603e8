#pragma once

#include "Platform/Launcher.h"

namespace talvor {

// Opens addresses with the desktop's default application for their scheme or, for "file:"
// addresses, their content type (GIO).
class GioLauncher final : public Launcher {
public:
    void open(const std::string& url) override;
};

}  // namespace talvor
