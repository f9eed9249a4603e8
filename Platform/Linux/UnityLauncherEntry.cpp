#include "Platform/Linux/UnityLauncherEntry.h"

#include <libdbusmenu-glib/client.h>
#include <libdbusmenu-glib/menuitem.h>
#include <libdbusmenu-glib/server.h>

#include <charconv>
#include <string>
#include <utility>

#include "Platform/Linux/LibraryOnUse.h"

namespace talvor {

namespace {

// dbusmenu reads "_" as the mark of a mnemonic: a title shows each of its own as "__".
std::string withoutMnemonic(const std::string& title) {
    std::string out;
    for (const char c : title) out += c == '_' ? std::string("__") : std::string(1, c);
    return out;
}

struct Dbusmenu {
    static constexpr const char* kLibrary = "libdbusmenu-glib.so.4";
    decltype(&dbusmenu_server_new) server_new;
    decltype(&dbusmenu_server_set_root) server_set_root;
    decltype(&dbusmenu_menuitem_new) item_new;
    decltype(&dbusmenu_menuitem_take_children) take_children;
    decltype(&dbusmenu_menuitem_property_set) property_set;
    decltype(&dbusmenu_menuitem_property_set_bool) property_set_bool;
    decltype(&dbusmenu_menuitem_child_append) child_append;

    void bindEach(FunctionBinder& binder) {
        binder(server_new, "dbusmenu_server_new");
        binder(server_set_root, "dbusmenu_server_set_root");
        binder(item_new, "dbusmenu_menuitem_new");
        binder(take_children, "dbusmenu_menuitem_take_children");
        binder(property_set, "dbusmenu_menuitem_property_set");
        binder(property_set_bool, "dbusmenu_menuitem_property_set_bool");
        binder(child_append, "dbusmenu_menuitem_child_append");
    }
};

// Once `appear` has found it loaded: there is a menu.
const Dbusmenu& dbusmenu() {
    return *loadedOnUse<Dbusmenu>();
}

}  // namespace

UnityLauncherEntry::UnityLauncherEntry(Log log) : log_(std::move(log)) {}

void UnityLauncherEntry::appear() {
    if (std::exchange(appeared_, true)) return;
    bus_ = GObjectHandle<GDBusConnection>(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
    std::string why;
    if (const Dbusmenu* menu = loadedOnUse<Dbusmenu>(&why)) {
        server_ = GObjectHandle<DbusmenuServer>(menu->server_new(kMenuPath));
        root_ = GObjectHandle<DbusmenuMenuitem>(menu->item_new());
        menu->server_set_root(server_.get(), root_.get());
        // The dock asks just before it shows the menu: it gets the one of that moment.
        aboutToShow_ = SignalConnection::connect<gboolean(DbusmenuMenuitem*)>(
            root_.get(), DBUSMENU_MENUITEM_SIGNAL_ABOUT_TO_SHOW, [this](DbusmenuMenuitem*) -> gboolean {
                rebuild();
                return TRUE;
            });
        rebuild();
    } else if (log_) {
        log_("the dock's menu is not offered: " + why);
    }
    // A launcher that starts after the program has missed the last signal.
    auto appeared = [](GDBusConnection*, const gchar*, const gchar*, gpointer self) {
        static_cast<UnityLauncherEntry*>(self)->send();
    };
    if (bus_)
        watch_ = g_bus_watch_name_on_connection(bus_.get(), kLauncherName, G_BUS_NAME_WATCHER_FLAGS_NONE, appeared,
                                                nullptr, this, nullptr);
    send();
}

UnityLauncherEntry::~UnityLauncherEntry() {
    if (watch_) g_bus_unwatch_name(watch_);
}

void UnityLauncherEntry::setBadgeLabel(std::optional<std::string> label) {
    std::int64_t count = 0;
    if (label) std::from_chars(label->data(), label->data() + label->size(), count);
    const bool visible = label.has_value();
    // Only a change goes out: a burst of equal labels is one signal.
    if (count == count_ && visible == visible_) return;
    count_ = count;
    visible_ = visible;
    send();
}

void UnityLauncherEntry::send() {
    if (!bus_) return;
    GVariantBuilder properties;
    g_variant_builder_init(&properties, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&properties, "{sv}", "count", g_variant_new_int64(count_));
    g_variant_builder_add(&properties, "{sv}", "count-visible", g_variant_new_boolean(visible_));
    if (server_) g_variant_builder_add(&properties, "{sv}", "quicklist", g_variant_new_string(kMenuPath));
    g_dbus_connection_emit_signal(bus_.get(), nullptr, kEntryPath, "com.canonical.Unity.LauncherEntry", "Update",
                                  g_variant_new("(sa{sv})", kAppURI, &properties), nullptr);
}

void UnityLauncherEntry::setMenuSource(MenuSource source) {
    source_ = std::move(source);
    rebuild();
}

void UnityLauncherEntry::menuChanged() {
    rebuild();
}

void UnityLauncherEntry::rebuild() {
    if (!root_) return;
    std::vector<MenuItem> items = source_ ? source_() : std::vector<MenuItem>{};
    // A menu that reads as before keeps its entries (their activations reach the new actions by
    // index): the desktop is sent a new layout only when the student would see one.
    if (readAlike(items, items_)) {
        items_ = std::move(items);
        return;
    }
    const Dbusmenu& menu = dbusmenu();
    activations_.clear();
    GList* old = menu.take_children(root_.get());
    g_list_free_full(old, g_object_unref);
    for (std::size_t index = 0; index < items.size(); ++index) {
        const MenuItem& item = items[index];
        GObjectHandle<DbusmenuMenuitem> entry(menu.item_new());
        if (item.separator) {
            menu.property_set(entry.get(), DBUSMENU_MENUITEM_PROP_TYPE, DBUSMENU_CLIENT_TYPES_SEPARATOR);
        } else {
            menu.property_set(entry.get(), DBUSMENU_MENUITEM_PROP_LABEL, withoutMnemonic(item.title).c_str());
            menu.property_set_bool(entry.get(), DBUSMENU_MENUITEM_PROP_ENABLED, item.enabled);
            activations_.push_back(SignalConnection::connect<void(DbusmenuMenuitem*, guint)>(
                entry.get(), DBUSMENU_MENUITEM_SIGNAL_ITEM_ACTIVATED, [this, index](DbusmenuMenuitem*, guint) {
                    if (index >= items_.size()) return;
                    // A copy: the action may rebuild the menu.
                    const std::function<void()> action = items_[index].action;
                    if (action) action();
                }));
        }
        menu.child_append(root_.get(), entry.get());
    }
    items_ = std::move(items);
}

}  // namespace talvor
