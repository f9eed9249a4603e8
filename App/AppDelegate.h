#pragma once

#include <string>
#include <vector>

#include "App/AppProperties.h"
#include "App/DesktopSetup.h"
#include "App/Inbound.h"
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
    // What the URL router hands on, from the features that answer it; one left empty logs
    // what it was asked.
    struct Features {
        std::function<void()> processTicks;
        std::function<void(const std::string& assignmentId)> addUndo;
        std::function<void()> timerToggle;
        std::function<void(std::int64_t minutes)> timerStart;
        std::function<void(std::int64_t minutes)> runningLate;
        std::function<void(const std::string& text, const std::vector<Inbound::Attachment>& attachments, bool existing)>
            quickAdd;
        std::filesystem::path inbox;
    };

    AppDelegate(Services services, DesktopSetup::Places desktop, Features features = {});

    void didFinishLaunching(bool defaultLaunch) override;
    void open(const std::vector<std::string>& urls) override;
    void reopen() override;
    // One of the program's windows took the focus while none had it: the page learns the
    // notification permission anew.
    void didBecomeActive();

    // Shows the main window, which ends a launch made for a link.
    void showMainWindow();
    void closeMainWindow();
    [[nodiscard]] bool launchedForLink() const { return launchedForLink_; }

private:
    Inbound::Hooks inboundHooks(Features features);

    Services services_;
    DesktopSetup::Places desktop_;
    bool launchedForLink_ = false;
    Inbound inbound_;
};

}  // namespace talvor
