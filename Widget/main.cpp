// talvor-widgets: the planner's widgets on the desktop. Reads the feed and the tick files the
// planner writes, runs each shown widget's timeline and draws it; its buttons hand their
// intents to the planner. With --add, --remove or --list it changes or lists what shows.

#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <gtk/gtk.h>

#include "Morvane/JSON/DecimalText.h"
#include "Morvane/Runtime/MainLoop.h"
#include "Morvane/Runtime/Task.h"
#include "Platform/Clock.h"
#include "Platform/FileDefaults.h"
#include "Platform/Folders.h"
#include "Platform/IntentsHost.h"
#include "Platform/Linux/DetachedProcess.h"
#include "Platform/Linux/GLibMainLoop.h"
#include "Platform/Linux/GioAppActions.h"
#include "Platform/Linux/GioFileWatch.h"
#include "Platform/Linux/GioLauncher.h"
#include "Platform/Linux/GtkAppearance.h"
#include "Platform/Linux/GtkDesktopWidget.h"
#include "Platform/Linux/SessionBackend.h"
#include "Platform/Linux/SessionLocale.h"
#include "Platform/Linux/SignalConnection.h"
#include "Platform/Linux/WidgetHostBus.h"
#include "Platform/Linux/WorkArea.h"
#include "Platform/PosixFiles.h"
#include "Shared/SharedFolder.h"
#include "Shared/WidgetData.h"
#include "Shared/WidgetTicks.h"
#include "Widget/PlannerWidgets.h"
#include "Widget/WidgetHost.h"
#include "Widget/WidgetIntents.h"
#include "Widget/WidgetLayout.h"
#include "Widget/WidgetPreferences.h"
#include "Widget/WidgetPreferencesWriter.h"
#include "Widget/WidgetsCommandLine.h"

namespace {

using namespace talvor;

void writeLog(const std::string& line) {
    std::fprintf(stderr, "talvor-widgets: %s\n", line.c_str());
}

// Everything the running host holds, made once GTK has started as the one instance.
struct Host {
    explicit Host(GtkApplication* application)
        : gtk(application),
          folders(Folders::fromEnvironment()),
          ticks(folders.support),
          launcher(writeLog),
          intents(ticks, launcher, clock),
          host({{folders.support, &clock, WidgetEnvironment::currentZone()},
                loop,
                icu::Locale::getDefault(),
                [this](const ShownWidget& widget, const WidgetView& view) { draw(widget, view); },
                [](const std::string& line) { g_debug("%s", line.c_str()); },
                writeLog}),
          actions(G_ACTION_MAP(application)) {
        intents.registerIn(intentsHost);
        actions.add(WidgetHostBus::kReload, AppActions::Parameter::text, [this](const AppActions::Value& value) {
            if (const auto* kinds = std::get_if<std::string>(&value)) host.reload(*kinds);
        });
        actions.add(WidgetHostBus::kReconfigure, AppActions::Parameter::none,
                    [this](const AppActions::Value&) { reconfigure(); });
        // The desktop's look as the program's windows read it, the portal's dark style included.
        appearance.setDesktopChanged([this] {
            for (auto& entry : windows) entry.second.window->repaint();
        });
        watchFeed();
        reconfigure();
    }

    // Which widgets show, from the preferences file as it is now (the command line changes it);
    // with none the host ends. A list gone while widgets stand (a reader set it aside, damaged)
    // starts again from what stands, so that the planner's menus, which read it, follow them.
    void reconfigure() {
        if (!windows.empty() && !files.exists(WidgetPreferences::file(folders))) keepStanding();
        defaults.reset();
        defaults.emplace(files, WidgetPreferences::file(folders), loop, writeLog);
        const std::vector<ShownWidget> shown = WidgetPreferences(*defaults).widgets();
        if (shown.empty()) {
            windows.clear();
            if (!ending) g_application_release(G_APPLICATION(gtk));
            ending = true;
            return;
        }
        std::erase_if(windows, [&](const auto& entry) {
            return std::none_of(shown.begin(), shown.end(),
                                [&](const ShownWidget& w) { return w.kind == entry.first; });
        });
        host.show(shown);
    }

    void keepStanding() {
        std::vector<ShownWidget> standing = host.shown();
        for (ShownWidget& widget : standing)
            if (const auto moved = movedTo.find(widget.kind); moved != movedTo.end())
                std::tie(widget.x, widget.y) = moved->second;
        const std::filesystem::path file = WidgetPreferences::file(folders);
        const std::error_code error = WidgetPreferences::change(files, file, loop, writeLog, [&](WidgetPreferences& p) {
            for (const ShownWidget& widget : standing) {
                p.add(widget.kind, widget.family);
                p.moved(widget.kind, widget.x, widget.y);
            }
        });
        if (error) writeLog(WidgetPreferences::notChanged(file, error));
    }

    void draw(const ShownWidget& widget, const WidgetView& view) {
        const WidgetSize size = familySize(widget.family);
        WidgetLayout layout = layOut(view, size, measure, since1970::seconds(clock.now()));
        auto found = windows.find(widget.kind);
        if (found == windows.end()) {
            const std::string kind = widget.kind;
            auto window = std::make_unique<GtkDesktopWidget>(
                gtk, std::string(PlannerWidgets::displayName(kind)), static_cast<int>(widget.x),
                static_cast<int>(widget.y),
                GtkDesktopWidget::Events{
                    .clicked = [this, kind](double x, double y) { clicked(kind, x, y); },
                    .moved =
                        [this, kind](int x, int y) {
                            movedTo[kind] = {x, y};
                            preferences.change([kind, x, y](WidgetPreferences& p) { p.moved(kind, x, y); });
                        },
                });
            found = windows.emplace(kind, Shown{std::move(window), {}}).first;
        }
        found->second.window->draw(size.width, size.height, layout.background, layout.pieces);
        found->second.layout = std::move(layout);
    }

    // A button runs its intent, and the widget is drawn anew after it as the desktop's widget
    // systems do; elsewhere a link opens.
    void clicked(const std::string& kind, double x, double y) {
        const auto found = windows.find(kind);
        if (found == windows.end()) return;
        const WidgetTarget* target = found->second.layout.hit(x, y);
        if (!target) return;
        if (target->intent) {
            morvane::spawn(run(kind, *target->intent));
        } else if (!target->link.empty()) {
            launcher.open(target->link);
        }
    }

    morvane::Task<void> run(std::string kind, ViewIntent intent) {
        bool failed = false;
        try {
            const IntentOutcome outcome = co_await intentsHost.perform(intent.name, intent.values);
            (void)outcome;
        } catch (const std::exception& error) {
            writeLog(intent.name + " failed: " + error.what());
            failed = true;
        }
        // A tick that could not be written says so on the widget, rather than nothing at all.
        if (failed) host.intentFailed(kind, intent.name);
        host.reload(kind);
    }

    // The planner replaces the feed by a rename; the folder is watched for it, and made when
    // the planner has not yet (a folder that is not there cannot be watched).
    void watchFeed() {
        SharedFolder::makeFolders(folders.support);
        feedWatch.emplace(WidgetData::file(folders.support), [this] { host.feedChanged(); });
    }

    struct Shown {
        std::unique_ptr<GtkDesktopWidget> window;
        WidgetLayout layout;
    };

    GtkApplication* gtk;
    GtkAppearance appearance;
    morvane::MainLoop loop{morvane::MainLoop::Clock::real};
    GLibMainLoop glibLoop{loop};
    SystemClock clock;
    PosixFiles files;
    Folders folders;
    std::optional<FileDefaults> defaults;
    WidgetPreferencesWriter preferences{WidgetPreferences::file(folders), writeLog};
    WidgetTicks ticks;
    GioLauncher launcher;
    WidgetIntents intents;
    IntentsHost intentsHost;
    PangoTextMeasure measure;
    std::map<std::string, Shown> windows;
    // Where each widget was dragged to in this run.
    std::map<std::string, std::pair<double, double>> movedTo;
    WidgetHost host;
    GioAppActions actions;
    std::optional<GioFileWatch> feedWatch;
    bool ending = false;
};

// The display's work area, where a new widget's first place goes; none without a display.
std::optional<WidgetPreferences::Area> workArea() {
    if (!gtk_init_check(nullptr, nullptr)) return std::nullopt;
    return primaryWorkAreaAs<WidgetPreferences::Area>();
}

// A damaged list, which this reading sets aside as the planner's reading does, gets back what
// stands on the desktop from a running host before a change: that change keeps those widgets,
// where a change of the list started afresh would have the host drop all but the one added.
void keepWhatStands(Files& files, const std::filesystem::path& file, morvane::MainLoop& loop) {
    if (!files.exists(file)) return;
    static_cast<void>(WidgetPreferences::read(files, file, loop, writeLog));
    if (!files.exists(file)) WidgetHostBus::activate(WidgetHostBus::kReconfigure, std::nullopt, true);
}

// --add, --remove, --list: the preferences file changed in place, and a running host told.
int edit(const WidgetsCommandLine& line, const std::string& program) {
    morvane::MainLoop loop(morvane::MainLoop::Clock::real);
    PosixFiles files;
    const Folders folders = Folders::fromEnvironment();
    const std::filesystem::path file = WidgetPreferences::file(folders);
    const auto change = [&](const std::function<void(WidgetPreferences&)>& edit) {
        const std::error_code error = WidgetPreferences::change(files, file, loop, writeLog, edit);
        if (error) writeLog(WidgetPreferences::notChanged(file, error));
        return !error;
    };
    bool removed = false;
    if (line.action != WidgetsCommandLine::Action::list) keepWhatStands(files, file, loop);
    switch (line.action) {
        case WidgetsCommandLine::Action::list: {
            for (const ShownWidget& widget : WidgetPreferences::read(files, file, loop, writeLog))
                std::printf("%s %s %s %s\n", widget.kind.c_str(), WidgetPreferences::familyName(widget.family).c_str(),
                            morvane::decimal::significant(widget.x, 6).c_str(),
                            morvane::decimal::significant(widget.y, 6).c_str());
            return 0;
        }
        case WidgetsCommandLine::Action::add: {
            // Found before the lock: opening the display takes a while.
            const std::optional<WidgetPreferences::Area> area = workArea();
            if (!change([&](WidgetPreferences& p) { p.add(line.kind, line.family, area); })) return 1;
            break;
        }
        case WidgetsCommandLine::Action::remove:
            if (!change([&](WidgetPreferences& p) { removed = p.remove(line.kind); })) return 1;
            if (!removed) {
                std::fprintf(stderr, "talvor-widgets: the %s widget is not shown\n", line.kind.c_str());
                return 1;
            }
            break;
        default:
            return 2;
    }
    // A running host shows the change; with none running, an added widget starts one.
    if (!WidgetHostBus::activate(WidgetHostBus::kReconfigure, std::nullopt, true) &&
        line.action == WidgetsCommandLine::Action::add) {
        if (const auto error = startDetached(program)) writeLog(*error);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    sessionLocale::take();
    const WidgetsCommandLine line = WidgetsCommandLine::parse(std::vector<std::string>(argv + 1, argv + argc));
    switch (line.action) {
        case WidgetsCommandLine::Action::help:
            std::fputs(WidgetsCommandLine::kUsage, stdout);
            return 0;
        case WidgetsCommandLine::Action::usageError:
            std::fprintf(stderr, "talvor-widgets: %s\n%s", line.problem.c_str(), WidgetsCommandLine::kUsage);
            return 2;
        case WidgetsCommandLine::Action::add:
        case WidgetsCommandLine::Action::remove:
        case WidgetsCommandLine::Action::list:
            return edit(line, argv[0]);
        case WidgetsCommandLine::Action::run:
            break;
    }
    chooseDisplayBackend();
    // One host: a second start finds the first on the bus and ends.
    GtkApplication* application = gtk_application_new(WidgetHostBus::kApplicationId, G_APPLICATION_DEFAULT_FLAGS);
    std::unique_ptr<Host> host;
    // The application is this function's own and ends with it.
    SignalConnection::forObjectLifetime<void(GApplication*)>(application, "startup", [&host](GApplication* app) {
        g_application_hold(app);
        host = std::make_unique<Host>(GTK_APPLICATION(app));
    });
    SignalConnection::forObjectLifetime<void(GApplication*)>(application, "activate", [](GApplication*) {});
    const int status = g_application_run(G_APPLICATION(application), 1, argv);
    host.reset();
    g_object_unref(application);
    return status;
}
