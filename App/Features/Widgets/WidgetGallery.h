#pragma once

// Widgets/: the widget gallery of the program's menu and the status item's menu, in this header
// alone.

#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Morvane/Runtime/MainLoop.h"
#include "Morvane/Runtime/Task.h"
#include "Platform/Files.h"
#include "Platform/Log.h"
#include "Platform/MenuItem.h"
#include "Platform/Processes.h"

namespace talvor {

// The four widgets as the menus offer them, in the bundle's order: each to add while it is not
// on the desktop and to remove while it is, as talvor-widgets' own preferences file says.
// Choosing one runs talvor-widgets with --add or --remove, as a student would in a terminal
// (that program keeps the file, its lock and its host); the entries follow once it ends, and
// on `refresh`, which the program calls whenever the file changes. A damaged file that a read
// sets aside (this program's or talvor-widgets') is told once, naming the kept copy. Main loop
// only.
class WidgetGallery {
public:
    struct Services {
        Files& files;
        morvane::MainLoop& loop;
        Processes& processes;
        // talvor-widgets' preferences file (widgets.json), and the program itself.
        std::filesystem::path preferences;
        std::filesystem::path program;
        Log log;
        // Tells the student, on screen, a title and a body: once for each damaged list set aside.
        std::function<void(std::string title, std::string body)> tell = nullptr;
        // Asks a running talvor-widgets to read its list again, once for each damaged list set
        // aside: a host with widgets standing writes them back, and the entries follow the desktop.
        std::function<void()> askHost = nullptr;
    };
    struct Entry {
        std::string kind;  // "DueToday"
        bool shown = false;
    };

    explicit WidgetGallery(Services services);
    WidgetGallery(const WidgetGallery&) = delete;
    WidgetGallery& operator=(const WidgetGallery&) = delete;

    // Whether the menus offer the widgets: only with talvor-widgets there to run.
    [[nodiscard]] bool offered() const { return services_.files.exists(services_.program); }
    [[nodiscard]] const std::vector<Entry>& entries() const { return entries_; }
    // What the entry of `kind` says: "Add Due Today" or "Remove Due Today"; empty for a kind
    // that is no widget.
    [[nodiscard]] std::string title(std::string_view kind) const;
    // The status item's entry: "Widgets", the four entries in its submenu.
    [[nodiscard]] MenuItem menuItem();

    // The entry of `kind` chosen: adds or removes it as the entry said, unless the file now says
    // that is done already (the menu had not yet followed a change), or a command for the kind
    // still runs. The command starts on a later turn.
    void choose(std::string_view kind);
    // Reads the file again; `observe` hears when an entry changed.
    void refresh();
    void observe(std::function<void()> changed);

    static constexpr const char* kSetAsideTitle = "Widgets started afresh";

private:
    [[nodiscard]] std::vector<Entry> read() const;
    // The damaged lists kept beside the file ("widgets.json.damaged", "…damaged-2"…).
    [[nodiscard]] std::set<std::filesystem::path> keptAside() const;
    // Tells of each list set aside since the last look.
    void tellSetAside();
    morvane::Task<void> run(std::weak_ptr<bool> alive, std::string kind, bool add);

    Services services_;
    std::set<std::filesystem::path> toldAside_;  // before entries_: its first reading may set one aside
    std::vector<Entry> entries_;
    std::set<std::string> running_;
    std::vector<std::function<void()>> observers_;
    // Commands that end after the gallery went change nothing.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace talvor
