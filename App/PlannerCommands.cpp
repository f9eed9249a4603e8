/*
 * Holds the menu table and carries out its items by action string. Lookups of title, enabled state
 * and activation all search that one table, so an action missing from it has no title, is disabled
 * and does nothing. An activated item goes to the widget gallery, to a page script or to a native
 * handler, in that order. The constructor fills in missing native handlers, which lets activation
 * call them unchecked.
 */
#include "App/PlannerCommands.h"

#include <string_view>

#include "App/Web/PageDestinations.h"
#include "Widget/PlannerWidgets.h"

namespace talvor {

namespace {

using Enabled = PlannerCommands::Enabled;
using Item = PlannerCommands::Item;

// Items built here need a ready page and have no accelerator.
Item pageItem(std::string action, std::string title, std::string script) {
    return Item{std::move(action), std::move(title), std::nullopt, Enabled::whenReady, std::move(script)};
}

// Items built here carry no script, so activate has to name their action in a branch of its own,
// or recognise the widget prefix.
Item nativeItem(std::string action, std::string title, std::optional<std::string> accelerator = std::nullopt,
                Enabled enabled = Enabled::always) {
    return Item{std::move(action), std::move(title), std::move(accelerator), enabled, std::nullopt};
}

// The dot keeps the submenu's own action, "widgets", from being taken for a widget with an empty
// kind.
constexpr std::string_view kWidgetPrefix = "widgets.";

// The gallery's submenu: an item per widget, its action "widgets." and the kind.
Item widgetsItem() {
    Item widgets = nativeItem("widgets", PlannerWidgets::kGalleryTitle);
    for (const std::string_view kind : PlannerWidgets::kinds(false))
        widgets.submenu.push_back(
            nativeItem(std::string(kWidgetPrefix) + std::string(kind), std::string(PlannerWidgets::displayName(kind))));
    return widgets;
}

// Every item, those of submenus after the one that opens them, in menu order.
void eachItem(const std::vector<Item>& items, const std::function<void(const Item&)>& visit) {
    for (const Item& item : items) {
        visit(item);
        // An item without a submenu has an empty list here, which ends the recursion.
        eachItem(item.submenu, visit);
    }
}

void eachItem(const std::function<void(const Item&)>& visit) {
    for (const auto& menu : PlannerCommands::menus())
        for (const auto& section : menu.sections) eachItem(section, visit);
}

// The pointer stays valid after the walk because it points into the static table of menus(). The
// first match wins; the walk itself still visits every item.
const Item* findItem(const std::string& action) {
    const Item* found = nullptr;
    eachItem([&](const Item& item) {
        if (!found && item.action == action) found = &item;
    });
    return found;
}

// The widget kind of a gallery item's action, or empty.
std::string_view widgetKind(std::string_view action) {
    // The result is a view into `action`, so it must not outlive the string passed in. The prefix
    // is 8 characters long, and what follows it is the kind.
    return action.starts_with(kWidgetPrefix) ? action.substr(kWidgetPrefix.size()) : std::string_view();
}

}  // namespace

// Built on the first call and then shared unchanged, so references and pointers into it hold.
// "settings" is written out as a full Item because it needs both an accelerator and a script,
// which neither helper above can give. A new native action needs a branch in activate as well.
const std::vector<PlannerCommands::Menu>& PlannerCommands::menus() {
    // The other desktop's Command is Ctrl here and Option is Alt.
    static const std::vector<Menu> kMenus{
        {"Talvor Planner",
         {
             {nativeItem("about", "About Talvor Planner"),
              nativeItem("checkForUpdates", Updates::kMenuTitle, std::nullopt, Enabled::whenUpdaterCanCheck)},
             {Item{"settings", "Settings…", "<Control>comma", Enabled::whenReady, "openSettings()"},
              nativeItem("macSettings", "Desktop Settings…", "<Control><Alt>comma")},
             {nativeItem("quit", "Quit Talvor Planner", "<Control>q")},
         }},
        {"File",
         {
             {pageItem("newAssignment", "New Assignment", "openAddAssignment()"),
              pageItem("newClass", "New Class", "openAddClass()")},
         }},
        {"View",
         {
             {pageItem("dashboard", "Dashboard", PageDestinations::kDashboard),
              pageItem("classes", "Classes", "navigate('classes')"),
              pageItem("assignments", "Assignments", "navigate('assignments')"),
              pageItem("calendar", "Calendar", "navigate('calendar')"),
              pageItem("grades", "Grades", "navigate('grades')")},
             {nativeItem("floatingTimer", "Floating Timer", "<Control><Alt>t"), widgetsItem()},
             {nativeItem("reload", "Reload", "<Control>r")},
         }},
        {"Tools",
         {
             {pageItem("search", "Search", "openSearch()"),
              pageItem("studyTimer", "Study Timer", PageDestinations::kStudyTimer),
              pageItem("reminders", "Reminders", "openRemindersModal()"),
              pageItem("planMyWeek", "Plan My Week", "planMyWeek()"),
              pageItem("recentlyDeleted", "Recently Deleted", "openTrash()")},
             {pageItem("signOut", "Sign Out", "signOutUser()")},
         }},
        {"Help", {{nativeItem(kOnThisDesktop, "On This Desktop")}}},
    };
    return kMenus;
}

// Reads the same table as the menus, so a key added to an item there turns up here with the item's
// title.
std::vector<PlannerCommands::Accelerator> PlannerCommands::accelerators() {
    std::vector<Accelerator> keys;
    eachItem([&keys](const Item& item) {
        if (item.accelerator) keys.push_back({*item.accelerator, item.title});
    });
    return keys;
}

PlannerCommands::PlannerCommands(WebController& web, Updates& updates, Gallery widgets, Natives natives)
    : web_(web), updates_(updates), widgets_(std::move(widgets)), natives_(std::move(natives)) {
    // With no log given, a handler that does nothing stands in, so the fallbacks below can call it
    // without a check.
    const auto log = natives_.log ? natives_.log : [](const std::string&) {};
    auto orLog = [&log](std::function<void()>& native, const std::string& name) {
        // `log` and `name` are captured by copy because the fallback lives on in natives_ after
        // the constructor's locals are gone. Without a fallback, calling an empty std::function
        // would throw.
        if (!native) native = [log, name] { log("not yet built: " + name); };
    };
    orLog(natives_.about, "about");
    orLog(natives_.quit, "quit");
    orLog(natives_.showMainWindow, "main window");
    orLog(natives_.floatingTimer, "floating timer");
    orLog(natives_.onThisDesktop, "on this desktop");
}

bool PlannerCommands::ready() const {
    const auto& snapshot = web_.snapshot.get();
    // All conditions must hold: a loaded page is not enough while the snapshot is absent, signed
    // out or locked. The snapshot is tested before it is read.
    return web_.state.get().kind == LoadState::Kind::ready && snapshot && snapshot->signedIn && !snapshot->locked;
}

bool PlannerCommands::enabled(const std::string& action) const {
    const Item* item = findItem(action);
    if (!item) return false;
    switch (item->enabled) {
        case Enabled::always:
            return true;
        case Enabled::whenReady:
            return ready();
        case Enabled::whenUpdaterCanCheck:
            return updates_.canCheck();
    }
    // Reached only if the item holds a value outside the enum's cases; it then counts as disabled.
    return false;
}

std::string PlannerCommands::title(const std::string& action) const {
    const Item* item = findItem(action);
    if (!item) return "";
    const std::string_view kind = widgetKind(action);
    // Widget items take their title from the gallery when it supplies one, so it can differ from
    // the fixed title in the table. Other items, "widgets" itself included, keep the table's.
    return kind.empty() || !widgets_.title ? item->title : widgets_.title(kind);
}

void PlannerCommands::activate(const std::string& action) {
    const Item* item = findItem(action);
    // The enabled state is worked out again at this moment, so a shortcut for a disabled item does
    // nothing.
    if (!item || !enabled(action)) return;
    if (const std::string_view kind = widgetKind(action); !kind.empty()) {
        // The gallery's callbacks get no fallback in the constructor, hence the check before each
        // use.
        if (widgets_.choose) widgets_.choose(kind);
    } else if (item->script) {
        // A key can outrun the menu's enabled state: the page is asked only while it is ready.
        web_.callIfReady(*item->script);
    } else if (action == "about") {
        natives_.about();
    } else if (action == "checkForUpdates") {
        updates_.checkForUpdates(natives_.showMainWindow);
    } else if (action == "macSettings") {
        // This item is enabled even while the page is not ready, so it runs as a task that can
        // wait for the page, unlike the script items above.
        morvane::spawn(openMacSettings(web_, natives_.showMainWindow));
    } else if (action == "quit") {
        natives_.quit();
    } else if (action == "floatingTimer") {
        natives_.floatingTimer();
    } else if (action == "reload") {
        reload();
    } else if (action == kOnThisDesktop) {
        natives_.onThisDesktop();
    }
}

void PlannerCommands::reload() {
    web_.reload();
}

// The callback is copied into the first two observers and moved only into the last; moving it
// earlier would leave the later ones empty. It can run for a change in any of these sources.
void PlannerCommands::observe(std::function<void()> changed) {
    web_.state.observe(changed);
    web_.snapshot.observe(changed);
    if (widgets_.observe) widgets_.observe(std::move(changed));
}

// showMainWindow is taken by value so that the coroutine keeps its own copy across the wait. `web`
// is a reference and must outlive the task.
morvane::Task<void> openMacSettings(WebController& web, std::function<void()> showMainWindow) {
    showMainWindow();
    // The window is shown before the wait, so it appears even if the page takes time. The && makes
    // the script do nothing on a page that does not define the function.
    co_await web.callWhenReady("window.__plannerOpenMacSettings && window.__plannerOpenMacSettings()");
}

}  // namespace talvor
