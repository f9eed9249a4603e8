#include "Platform/Linux/LinuxStatusItem.h"

#include <gdk/gdkx.h>
#include <libayatana-appindicator/app-indicator.h>

#include <string>
#include <string_view>
#include <utility>

#include "Platform/Linux/IconSearchPath.h"
#include "Platform/Linux/LibraryOnUse.h"
#include "Platform/Linux/SymbolIcons.h"

namespace talvor {

namespace {

// The label's symbols, as the icons shipped in the program's icon folder.
constexpr SymbolIcon kSymbols[] = {
    {"alarm.fill", "talvor-alarm-symbolic"},
    {"graduationcap.fill", "talvor-cap-symbolic"},
    {"", "talvor-timer-symbolic"},
};

const char* iconName(std::string_view symbol) {
    return iconOf(kSymbols, symbol, "talvor-cap-symbolic");
}

struct Indicators {
    static constexpr const char* kLibrary = "libayatana-appindicator3.so.1";
    decltype(&app_indicator_new) make;
    decltype(&app_indicator_set_icon_theme_path) set_icon_theme_path;
    decltype(&app_indicator_set_title) set_title;
    decltype(&app_indicator_set_menu) set_menu;
    decltype(&app_indicator_set_secondary_activate_target) set_secondary_activate_target;
    decltype(&app_indicator_set_status) set_status;
    decltype(&app_indicator_set_icon_full) set_icon_full;
    decltype(&app_indicator_set_label) set_label;

    void bindEach(FunctionBinder& binder) {
        binder(make, "app_indicator_new");
        binder(set_icon_theme_path, "app_indicator_set_icon_theme_path");
        binder(set_title, "app_indicator_set_title");
        binder(set_menu, "app_indicator_set_menu");
        binder(set_secondary_activate_target, "app_indicator_set_secondary_activate_target");
        binder(set_status, "app_indicator_set_status");
        binder(set_icon_full, "app_indicator_set_icon_full");
        binder(set_label, "app_indicator_set_label");
    }
};

// Once `appear` has found it loaded: there is an indicator.
const Indicators& indicators() {
    return *loadedOnUse<Indicators>();
}

}  // namespace

LinuxStatusItem::LinuxStatusItem(const std::filesystem::path& iconFolder, Log log)
    : iconFolder_(iconFolder), log_(std::move(log)), menu_(gtk_menu_new()) {
    openEntry_ = gtk_menu_item_new_with_label("Open Panel");
    activated_ = SignalConnection::connect<void(GtkMenuItem*)>(openEntry_, "activate", [this](GtkMenuItem*) {
        if (open_) open_();
    });
    gtk_menu_shell_append(GTK_MENU_SHELL(menu_.get()), openEntry_);
    gtk_widget_show_all(menu_.get());
}

void LinuxStatusItem::appear() {
    if (indicator_ || unavailable_) return;
    // The indicator's library, with the menu's it brings, is loaded here, with the item.
    std::string why;
    if (!loadedOnUse<Indicators>(&why)) {
        unavailable_ = true;
        if (log_) log_("the status item cannot show: " + why);
        return;
    }
    // Without a status-notifier host the indicator falls back to a tray icon after 100 ms, and
    // that fallback walks the icon theme's search path for this folder: when the folder is not
    // there, the walk runs past the end of the list and crashes. So the folder goes there first.
    addIconFolder(iconFolder_);
    const Indicators& indicator = indicators();
    indicator_ = GObjectHandle<AppIndicator>(indicator.make(
        "talvor-planner", iconName(symbol_.value_or("graduationcap.fill")), APP_INDICATOR_CATEGORY_APPLICATION_STATUS));
    indicator.set_icon_theme_path(indicator_.get(), iconFolder_.c_str());
    indicator.set_title(indicator_.get(), "Talvor Planner");
    if (symbol_) setSymbol(*symbol_);
    if (text_) setText(*text_);
    indicator.set_menu(indicator_.get(), GTK_MENU(menu_.get()));
    indicator.set_secondary_activate_target(indicator_.get(), openEntry_);
    indicator.set_status(indicator_.get(), APP_INDICATOR_STATUS_ACTIVE);
    // The host took the item: it is on screen.
    connected_ = SignalConnection::connect<void(AppIndicator*, gboolean)>(indicator_.get(), "connection-changed",
                                                                          [this](AppIndicator*, gboolean connected) {
                                                                              if (connected && appeared_) appeared_();
                                                                          });
}

LinuxStatusItem::~LinuxStatusItem() {
    activations_.clear();
    activated_.disconnect();
    connected_.disconnect();
    if (indicator_) indicators().set_status(indicator_.get(), APP_INDICATOR_STATUS_PASSIVE);
}

bool LinuxStatusItem::shown() const {
    if (!indicator_) return false;
    gboolean connected = FALSE;
    g_object_get(indicator_.get(), "connected", &connected, nullptr);
    if (connected) return true;
    // The fallback icon needs a tray: the owner of the screen's tray selection.
    GdkDisplay* display = gdk_display_get_default();
    if (!display || !GDK_IS_X11_DISPLAY(display)) return false;
    GdkScreen* screen = gdk_display_get_default_screen(display);
    const std::string selection = "_NET_SYSTEM_TRAY_S" + std::to_string(gdk_x11_screen_get_screen_number(screen));
    return XGetSelectionOwner(GDK_DISPLAY_XDISPLAY(display),
                              gdk_x11_get_xatom_by_name_for_display(display, selection.c_str())) != None;
}

void LinuxStatusItem::setSymbol(const std::string& symbol) {
    symbol_ = symbol;
    if (!indicator_) return;
    // The label beside the icon says the rest; the icon's own description stays, so that a
    // countdown does not make the host fetch the icon anew each second.
    indicators().set_icon_full(indicator_.get(), iconName(symbol), "Talvor Planner");
}

void LinuxStatusItem::setText(const std::string& text) {
    text_ = text;
    if (!indicator_) return;
    // The guide keeps the item's width steady while a countdown's digits change.
    indicators().set_label(indicator_.get(), text.c_str(), text.empty() ? "" : "Organic Chemis… 000:00");
}

void LinuxStatusItem::setMenuItems(std::vector<MenuItem> items) {
    // Entries that read as before stay (they reach the new actions by place): the desktop's
    // copy of the menu changes only when the student would see a change.
    if (readAlike(items, items_)) {
        items_ = std::move(items);
        return;
    }
    // The old entries go, "Open Panel" stays last.
    activations_.clear();
    for (GtkWidget* widget : entries_) gtk_widget_destroy(widget);
    entries_.clear();
    items_ = std::move(items);
    for (std::size_t index = 0; index < items_.size(); ++index) {
        GtkWidget* widget = entry(items_[index], {index});
        gtk_menu_shell_insert(GTK_MENU_SHELL(menu_.get()), widget, int(index));
        entries_.push_back(widget);
    }
    if (!items_.empty()) {
        GtkWidget* divider = gtk_separator_menu_item_new();
        gtk_menu_shell_insert(GTK_MENU_SHELL(menu_.get()), divider, int(items_.size()));
        gtk_widget_show(divider);
        entries_.push_back(divider);
    }
}

GtkWidget* LinuxStatusItem::entry(const MenuItem& item, const std::vector<std::size_t>& place) {
    GtkWidget* widget =
        item.separator ? gtk_separator_menu_item_new() : gtk_menu_item_new_with_label(item.title.c_str());
    gtk_widget_set_sensitive(widget, item.enabled);
    gtk_widget_show(widget);
    if (item.separator) return widget;
    if (!item.submenu.empty()) {
        GtkWidget* submenu = gtk_menu_new();
        for (std::size_t index = 0; index < item.submenu.size(); ++index) {
            std::vector<std::size_t> inner = place;
            inner.push_back(index);
            gtk_menu_shell_append(GTK_MENU_SHELL(submenu), entry(item.submenu[index], inner));
        }
        gtk_menu_item_set_submenu(GTK_MENU_ITEM(widget), submenu);
        return widget;
    }
    activations_.push_back(
        SignalConnection::connect<void(GtkMenuItem*)>(widget, "activate", [this, place](GtkMenuItem*) {
            // A copy: the action may hand the menu new entries.
            const std::function<void()> action = actionAt(place);
            if (action) action();
        }));
    return widget;
}

std::function<void()> LinuxStatusItem::actionAt(const std::vector<std::size_t>& place) const {
    const std::vector<MenuItem>* level = &items_;
    const MenuItem* found = nullptr;
    for (const std::size_t index : place) {
        if (index >= level->size()) return nullptr;
        found = &(*level)[index];
        level = &found->submenu;
    }
    return found ? found->action : nullptr;
}

}  // namespace talvor
