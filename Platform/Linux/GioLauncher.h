#pragma once

#include "Platform/DefaultBrowser.h"
#include "Platform/Launcher.h"
#include "Platform/Log.h"
#include "Platform/OpenURLService.h"

namespace talvor {

// GIO's default handler for an address's scheme or, for "file:" addresses, its content type.
// For "talvorplanner:" that is the program's desktop file, whose launch hands the address to
// the running instance.
class GioLauncher final : public Launcher, public OpenURLService, public DefaultBrowser {
public:
    // A refusal is said in one line to `log`.
    explicit GioLauncher(Log log = {}) : log_(std::move(log)) {}

    void open(const std::string& url) override;
    void openInBackground(const std::string& url, std::function<void()> done) override;
    void openInBrowser(const std::string& url, std::function<void(bool opened)> done) override;

private:
    Log log_;
};

}  // namespace talvor
