/*
 * Joins the signals of a GtkApplication to the program's startup and shutdown functions and its
 * ApplicationHandler. Each launch first passes through the local options, which may end it there.
 * In the first instance "startup" then sets handler_, which the "activate" and "open" handlers
 * use, and "shutdown" clears it. launched_ sees to it that the handler hears of the launch once,
 * before it is asked to reopen or open anything.
 */
#include "Platform/Linux/LinuxApplication.h"

#include <glib-unix.h>

#include <csignal>
#include <cstdio>
#include <vector>

namespace talvor {

// application_ takes its id from description_, the parameter having been moved from by then. This
// needs description_ to stay declared before application_.
LinuxApplication::LinuxApplication(Description description, Startup startup, Shutdown shutdown)
    : description_(std::move(description)),
      startup_(std::move(startup)),
      shutdown_(std::move(shutdown)),
      application_(gtk_application_new(description_.id.c_str(), G_APPLICATION_HANDLES_OPEN)) {
    GApplication* application = G_APPLICATION(application_.get());
    static const GOptionEntry options[] = {
        {"version", 0, 0, G_OPTION_ARG_NONE, nullptr, "Print the version and exit", nullptr},
        {nullptr, 0, 0, G_OPTION_ARG_NONE, nullptr, nullptr, nullptr},
    };
    g_application_add_main_option_entries(application, options);
    g_application_set_option_context_parameter_string(application, "[URL or FILE…]");
    g_application_set_option_context_summary(application, description_.summary.c_str());

    // A result of 0 or more ends this process with that status; -1 lets GApplication go on to
    // register and to activate or open. The version is answered before GTK is tried, so it needs
    // no display.
    localOptions_ = SignalConnection::connect<gint(GApplication*, GVariantDict*)>(
        application, "handle-local-options", [this](GApplication*, GVariantDict* options) -> gint {
            if (g_variant_dict_contains(options, "version")) {
                std::printf("%s\n", description_.versionLine.c_str());
                return 0;
            }
            // Every launch needs a display, the one that only hands its URLs on included:
            // without one there is no session to hand them to.
            if (!gtk_init_check(nullptr, nullptr)) {
                std::fprintf(stderr, "%s: cannot open a display; run it in a desktop session (DISPLAY is %s)\n",
                             g_get_prgname(), g_getenv("DISPLAY") ? "set but unusable" : "not set");
                return 1;
            }
            return -1;
        });
    startupSignal_ = SignalConnection::connect<void(GApplication*)>(application, "startup", [this](GApplication*) {
        // Ending the session, or Ctrl+C in a terminal, quits as the program's own Quit does.
        for (const int number : {SIGTERM, SIGINT}) {
            // GLib runs this callback from the main loop, not inside the signal handler itself, so
            // it may do ordinary work such as calling the quit handler.
            quitSignals_.emplace_back(g_unix_signal_add(
                number,
                [](gpointer self) -> gboolean {
                    static_cast<LinuxApplication*>(self)->requestQuit();
                    // Keeps the source, so a second signal asks to quit again.
                    return G_SOURCE_CONTINUE;
                },
                this));
        }
        // Its last window closed, the program lives on behind its status item.
        g_application_hold(G_APPLICATION(application_.get()));
        // Must come before launchOnce, which uses handler_ without a test.
        handler_ = &startup_(application_.get());
        // Started by the desktop for a search or an action (its D-Bus service file): no window
        // is asked for, so the program launches in the background.
        if (g_application_get_flags(G_APPLICATION(application_.get())) & G_APPLICATION_IS_SERVICE) launchOnce(false);
    });
    activate_ = SignalConnection::connect<void(GApplication*)>(application, "activate", [this](GApplication*) {
        if (!launched_) {
            launchOnce(true);
        } else {
            handler_->reopen();
        }
    });
    open_ = SignalConnection::connect<void(GApplication*, GFile**, gint, gchar*)>(
        application, "open", [this](GApplication*, GFile** files, gint count, gchar*) {
            // Launched by its files or URLs, the program first hears that it has launched, with
            // defaultLaunch false, and then gets the items.
            if (!launched_) launchOnce(false);
            std::vector<ApplicationHandler::Item> items;
            for (gint i = 0; i < count; ++i) {
                // A file with a local path becomes a path item; one without, such as an https
                // address, gives null here and goes on as its URI string.
                if (char* path = g_file_get_path(files[i])) {
                    items.emplace_back(std::filesystem::path(path));
                    g_free(path);
                } else {
                    char* uri = g_file_get_uri(files[i]);
                    items.emplace_back(std::string(uri));
                    g_free(uri);
                }
            }
            handler_->open(items);
        });
    shutdownSignal_ = SignalConnection::connect<void(GApplication*)>(application, "shutdown", [this](GApplication*) {
        quitSignals_.clear();
        // Cleared first, since the handler need not outlive the shutdown function.
        handler_ = nullptr;
        shutdown_();
    });
}

LinuxApplication::~LinuxApplication() = default;

// Does not test launched_ itself: "activate" and "open" do, and "startup" comes before both. The
// flag is set before the call, so an activation during it counts as a reopening.
void LinuxApplication::launchOnce(bool defaultLaunch) {
    launched_ = true;
    handler_->didFinishLaunching(morvane::JSONObject{{"defaultLaunch", defaultLaunch}});
}

void LinuxApplication::requestQuit() {
    if (quitHandler_) {
        quitHandler_();
    } else {
        quit();
    }
}

void LinuxApplication::quit() {
    // Ends the main loop whatever holds are left, the one taken at startup included.
    g_application_quit(G_APPLICATION(application_.get()));
}

int LinuxApplication::run(int argc, char** argv) {
    return g_application_run(G_APPLICATION(application_.get()), argc, argv);
}

}  // namespace talvor
