#pragma once

#include "Platform/OpenURLService.h"

namespace talvor {

// GIO's default handler for the address's scheme: for "talvorplanner:" the program's desktop
// file, whose launch hands the address to the running instance.
class GioOpenURLService final : public OpenURLService {
public:
    void openInBackground(const std::string& url, std::function<void()> done) override;
};

}  // namespace talvor
