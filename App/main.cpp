// talvor-planner: the desktop program. Builds the Linux adapters around the shell and hands
// GLib's main loop the project's own.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include <gtk/gtk.h>

#include <unicode/locid.h>
#include <unicode/timezone.h>

#include "App/AppDelegate.h"
#include "App/AppProperties.h"
#include "App/Features/QuickAdd/QuickAddPanel.h"
#include "App/Web/SiteURL.h"
#include "App/Web/WebController.h"
#include "App/Window/MainWindow.h"
#include "Morvane/Runtime/MainLoop.h"
#include "Platform/Folders.h"
#include "Platform/Linux/DefaultApplications.h"
#include "Platform/Linux/FileDefaults.h"
#include "Platform/Linux/GLibMainLoop.h"
#include "Platform/Linux/GtkQuickAddWindow.h"
#include "Platform/Linux/GtkWindows.h"
#include "Platform/Linux/LinuxApplication.h"
#include "Platform/Linux/LinuxHotKeys.h"
#include "Platform/Linux/LinuxWebView.h"
#include "Platform/Linux/PosixFileProbe.h"
#include "Platform/Linux/PosixFiles.h"
#include "Platform/Linux/PosixProcesses.h"
#include "Platform/Linux/SessionBus.h"

namespace {

using namespace talvor;

void writeLog(const std::string& line) {
    std::fprintf(stderr, "talvor-planner: %s\n", line.c_str());
}

// The program's resources lie in share/talvor-planner beside its bin folder, in the build
// tree as once installed.
std::filesystem::path resourceFolder(const std::filesystem::path& program) {
    return program.parent_path().parent_path() / "share" / "talvor-planner";
}

// A resource of the program that is UTF-8 text, or none.
std::optional<std::string> textResource(const Files& files, const std::filesystem::path& file) {
    std::optional<std::string> text = files.read(file);
    if (text && !g_utf8_validate(text->data(), gssize(text->size()), nullptr)) return std::nullopt;
    return text;
}

morvane::Task<WebController::NotificationStatus> notificationStatus() {
    // A notification server on the session bus shows what it is sent: that is the permission.
    co_return co_await sessionBusNameHasOwner("org.freedesktop.Notifications")
        ? WebController::NotificationStatus::authorized
        : WebController::NotificationStatus::notDetermined;
}

// The web host over a WebKitGTK view that the main window holds once it is made.
WebController::Dependencies webHost(GtkApplication* application, const std::filesystem::path& resources,
                                    const Files& files, const Defaults& defaults, const AppProperties& properties,
                                    GtkWindows& windows) {
    return {
        .defaults = defaults,
        .makeView =
            [&windows,
             relay = textResource(files, resources / "bridge-relay.js").value_or("")](WebController::ViewSetup setup) {
                auto view = std::make_unique<LinuxWebView>(
                    LinuxWebView::Setup{setup.applicationName, std::move(setup.userScripts), relay});
                windows.setWebView(view->widget());
                return view;
            },
        .notificationStatus = &notificationStatus,
        .siteURL = [&defaults, &properties] { return siteURL(defaults, properties); },
        .bridgeScript = textResource(files, resources / "bridge.js"),
        .inhibit =
            [application] {
                return gtk_application_inhibit(application, nullptr, GTK_APPLICATION_INHIBIT_IDLE,
                                               "Talvor Planner study timer");
            },
        .uninhibit = [application](std::uint32_t cookie) { gtk_application_uninhibit(application, cookie); },
        .features = {},
        .openExternally = [](const std::string& url) { openWithDefaultApplication(url, writeLog); },
    };
}

// The production site's host, which the offline screen names.
std::string productionHost() {
    std::string host = std::string(kProductionSiteURL).substr(std::string_view("https://").size());
    return host.substr(0, host.find('/'));
}

// What the URL router hands on to the features of the program.
AppDelegate::Features delegateFeatures(const Folders& folders) {
    AppDelegate::Features features;
    features.inbox = folders.support / "Inbox";
    return features;
}

// Everything the running program holds, made once GTK is up and gone before GLib's loop ends.
struct Program {
    Program(GtkApplication* application, const std::filesystem::path& executable, morvane::MainLoop& loop)
        : folders(Folders::fromEnvironment()),
          defaults(files, folders.config / "defaults.json", loop, writeLog),
          properties(AppProperties::load(files, resourceFolder(executable) / "app-properties.json",
                                         std::getenv("TALVOR_PLANNER_PROPERTIES"), writeLog)),
          windows(application),
          web(webHost(application, resourceFolder(executable), files, defaults, properties, windows)),
          delegate({windows, web, files, processes, defaults, properties, writeLog},
                   DesktopSetup::Places{executable, resourceFolder(executable), folders.data},
                   withQuickAdd(delegateFeatures(folders))) {
        windows.setBecameActive([this] { delegate.didBecomeActive(); });
        quickAdd.install();
    }

    // The router's "add" and opened files bring up the quick-add panel.
    AppDelegate::Features withQuickAdd(AppDelegate::Features features) {
        features.quickAdd = [this](const std::string& text, const std::vector<Inbound::Attachment>& attachments,
                                   bool existing) {
            std::vector<PendingAttachment> pending;
            for (const Inbound::Attachment& attachment : attachments) {
                if (attachment.kind == Inbound::Attachment::Kind::link) {
                    pending.push_back({PendingAttachment::Link{attachment.url, attachment.label}});
                } else if (gchar* path = g_filename_from_uri(attachment.url.c_str(), nullptr, nullptr)) {
                    pending.push_back({PendingAttachment::File{path}});
                    g_free(path);
                }
            }
            quickAdd.show(text, std::move(pending), existing);
        };
        return features;
    }

    PosixFiles files;
    PosixProcesses processes;
    Folders folders;
    FileDefaults defaults;
    AppProperties properties;
    GtkWindows windows;
    WebController web;
    MainWindow mainWindow{web, windows, productionHost()};
    std::unique_ptr<icu::TimeZone> zone{icu::TimeZone::createDefault()};
    icu::Locale locale = icu::Locale::getDefault();
    LinuxHotKeys hotKeys{writeLog};
    GtkQuickAddWindow quickAddWindow;
    PosixFileProbe fileProbe;
    QuickAddPanel quickAdd{{quickAddWindow, hotKeys,
                            QuickAddForm::Dependencies{web, fileProbe, folders.support / "Inbox", *zone, locale,
                                                       [] { return std::chrono::system_clock::now(); }},
                            nullptr}};
    AppDelegate delegate;
};

}  // namespace

int main(int argc, char** argv) {
    g_set_prgname("talvor-planner");
    std::error_code ignored;
    const std::filesystem::path executable = std::filesystem::canonical("/proc/self/exe", ignored);
    morvane::MainLoop loop(morvane::MainLoop::Clock::real);
    GLibMainLoop glibLoop(loop);
    std::optional<Program> program;
    LinuxApplication application(
        {
            .id = "com.talvorplanner.TalvorPlanner",
            .versionLine = "talvor-planner " TALVOR_VERSION,
            .summary = "Opens the planner, or hands the running one a talvorplanner: link or files to add.",
        },
        [&](GtkApplication* gtk) -> ApplicationHandler& {
            gtk_window_set_default_icon_name("com.talvorplanner.TalvorPlanner");
            return program.emplace(gtk, executable, loop).delegate;
        },
        [&] { program.reset(); });
    return application.run(argc, argv);
}
