#pragma once

#include <functional>
#include <string>
#include <vector>

#include <gtk/gtk.h>

#include "Platform/Application.h"
#include "Platform/Linux/GObjectHandle.h"
#include "Platform/Linux/GSourceHandle.h"
#include "Platform/Linux/SignalConnection.h"

namespace talvor {

// The program as one GtkApplication per user session. The first launch owns its identifier on
// the session bus and runs; a later launch hands the URLs and files on its command line to
// the first (or, with none, asks it to come forward) and ends with status 0. "--version"
// prints `versionLine`, "--help" the options; with no display to open, one line on standard
// error and status 1. SIGTERM and SIGINT quit it in order.
class LinuxApplication {
public:
    struct Description {
        std::string id;           // the bus name, "com.example.Program"
        std::string versionLine;  // "talvor-planner 1.0"
        std::string summary;      // the paragraph under "Usage:" in --help
    };
    // In the first instance, once GTK is up: makes what the program needs and returns the
    // handler of its application events, which must live until `shutdown`.
    using Startup = std::function<ApplicationHandler&(GtkApplication* application)>;
    using Shutdown = std::function<void()>;

    LinuxApplication(Description description, Startup startup, Shutdown shutdown);
    ~LinuxApplication();
    LinuxApplication(const LinuxApplication&) = delete;
    LinuxApplication& operator=(const LinuxApplication&) = delete;

    // Runs GLib's main loop until the program quits; the exit status.
    int run(int argc, char** argv);

    // Quit requests (SIGTERM, SIGINT) go to `handler`, which ends the program with `quit` once
    // it is ready; without one, the program quits at once.
    void setQuitHandler(std::function<void()> handler) { quitHandler_ = std::move(handler); }
    // A quit request from within, as the program's Quit item makes one: to the handler too.
    void requestQuit();
    void quit();

private:
    void launchOnce(bool defaultLaunch);

    Description description_;
    Startup startup_;
    Shutdown shutdown_;
    GObjectHandle<GtkApplication> application_;
    ApplicationHandler* handler_ = nullptr;
    bool launched_ = false;
    std::vector<GSourceHandle> quitSignals_;
    std::function<void()> quitHandler_;
    SignalConnection localOptions_;
    SignalConnection startupSignal_;
    SignalConnection activate_;
    SignalConnection open_;
    SignalConnection shutdownSignal_;
};

}  // namespace talvor
