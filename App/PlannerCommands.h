#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "App/Updates.h"
#include "App/Web/WebController.h"
#include "Morvane/Runtime/Task.h"

namespace talvor {

// The program's menus, as data: what each item is called, its key, when it is enabled and what
// it does. Most items call one of the page's functions, and only while the page is usable; the
// rest act natively. The widget gallery's items, a widget kind each, say what they do as the
// desktop is now (the gallery is handed in as `Gallery`), so the menu adapter draws `menus()`
// with `title`'s texts, asks `title` and `enabled` again after `observe` fires, and hands each
// chosen item to `activate`. Main loop only.
class PlannerCommands {
public:
    enum class Enabled { always, whenReady, whenUpdaterCanCheck };
    struct Item {
        std::string action;  // the item's name, unique in the program: "reload"
        std::string title;
        // As GTK spells a key, "<Control>r"; none for most items.
        std::optional<std::string> accelerator;
        Enabled enabled = Enabled::always;
        // The page call, for the items that are one.
        std::optional<std::string> script;
        // The items of the submenu an item opens; such an item does nothing itself.
        std::vector<Item> submenu{};
    };
    using Section = std::vector<Item>;
    struct Menu {
        std::string title;
        std::vector<Section> sections;  // drawn with a separator between two
    };
    struct Accelerator {
        std::string accelerator;  // "<Control>r"
        std::string title;        // "Reload"
    };

    // What the native items do; one left empty logs that it is not built yet.
    struct Natives {
        std::function<void()> about;
        std::function<void()> quit;
        std::function<void()> showMainWindow;
        std::function<void()> floatingTimer;
        // What the desktop session keeps from the program (its Help item, drawn only there).
        std::function<void()> onThisDesktop;
        std::function<void(const std::string& line)> log;
    };

    // The widget gallery's entries as the menus reach them: what the entry of a kind says now
    // ("Add Due Today"), choosing it, and hearing when what the entries say may have changed;
    // without them the entries keep their plain titles and do nothing.
    struct Gallery {
        std::function<std::string(std::string_view kind)> title;
        std::function<void(std::string_view kind)> choose;
        std::function<void(std::function<void()> changed)> observe;
    };

    // Help's item that a session without limits leaves out.
    static constexpr const char* kOnThisDesktop = "onThisDesktop";

    PlannerCommands(WebController& web, Updates& updates, Gallery widgets, Natives natives);

    // The application menu "Talvor Planner", then File, View, Tools and Help.
    [[nodiscard]] static const std::vector<Menu>& menus();
    // Every item's key with its title, in menu order.
    [[nodiscard]] static std::vector<Accelerator> accelerators();

    // The page is loaded with a signed-in, unlocked planner; whether it is still booting does
    // not matter here.
    [[nodiscard]] bool ready() const;
    [[nodiscard]] bool enabled(const std::string& action) const;
    // What the item says now; empty for an unknown item.
    [[nodiscard]] std::string title(const std::string& action) const;
    // Runs the item's action; an unknown or disabled item does nothing.
    void activate(const std::string& action);
    // Told whenever what `enabled` answers may have changed.
    void observe(std::function<void()> changed);

private:
    void reload();

    WebController& web_;
    Updates& updates_;
    Gallery widgets_;
    Natives natives_;
};

// The page's own settings view, with the main window brought forward first: the page's hook
// runs once the page is usable, or not at all when it is not ready after 20 s.
morvane::Task<void> openMacSettings(WebController& web, std::function<void()> showMainWindow);

}  // namespace talvor
