#pragma once

#include <string>
#include <vector>

#include "App/AppProperties.h"
#include "App/DesktopSetup.h"
#include "App/Web/WebController.h"
#include "Platform/Application.h"
#include "Platform/Defaults.h"
#include "Platform/Files.h"
#include "Platform/Log.h"
#include "Platform/Processes.h"
#include "Platform/Windows.h"

namespace talvor {

// The program's answers to the desktop's application events. At launch it shows the main
// window and starts the web host, whatever the launch was for, and makes sure the
// desktop knows the program. Opened URLs and files are each logged as one line, the
// malformed, the unreadable and the foreign ones as ignored; the URL router will take the
// rest. A later launch with nothing to open brings the main window forward.
class AppDelegate final : public ApplicationHandler {
public:
    struct Services {
        Windows& windows;
        WebController& web;
        Files& files;
        Processes& processes;
        Defaults& defaults;
        const AppProperties& properties;
        Log log;
    };

    AppDelegate(Services services, DesktopSetup::Places desktop);

    void didFinishLaunching(bool defaultLaunch) override;
    void open(const std::vector<std::string>& urls) override;
    void reopen() override;

private:
    Services services_;
    DesktopSetup::Places desktop_;
};

}  // namespace talvor
