#include "Platform/Linux/UnityLauncherEntry.h"

#include <gio/gio.h>
#include <libdbusmenu-glib/client.h>
#include <libdbusmenu-glib/menuitem.h>
#include <libdbusmenu-glib/server.h>

#include <charconv>

namespace talvor {

namespace {

constexpr const char* kIndexKey = "talvor-index";

}  // namespace

UnityLauncherEntry::UnityLauncherEntry()
    : bus_(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)),
      server_(dbusmenu_server_new(kMenuPath)),
      root_(dbusmenu_menuitem_new()) {
    dbusmenu_server_set_root(server_.get(), root_.get());
    g_signal_connect(root_.get(), DBUSMENU_MENUITEM_SIGNAL_ABOUT_TO_SHOW, G_CALLBACK(&aboutToShow), this);
    // A launcher that starts after the program has missed the last signal.
    auto appeared = [](GDBusConnection*, const gchar*, const gchar*, gpointer self) {
        auto* entry = static_cast<UnityLauncherEntry*>(self);
        if (entry->sent_) {
            entry->sent_ = false;
            entry->send();
        }
    };
    if (bus_)
        watch_ = g_bus_watch_name_on_connection(bus_.get(), "com.canonical.Unity", G_BUS_NAME_WATCHER_FLAGS_NONE,
                                                appeared, nullptr, this, nullptr);
}

UnityLauncherEntry::~UnityLauncherEntry() {
    if (watch_) g_bus_unwatch_name(watch_);
    g_signal_handlers_disconnect_by_data(root_.get(), this);
    GList* children = dbusmenu_menuitem_take_children(root_.get());
    for (GList* child = children; child; child = child->next) g_signal_handlers_disconnect_by_data(child->data, this);
    g_list_free_full(children, g_object_unref);
}

void UnityLauncherEntry::setBadgeLabel(std::optional<std::string> label) {
    std::int64_t count = 0;
    if (label) std::from_chars(label->data(), label->data() + label->size(), count);
    const bool visible = label.has_value();
    if (sent_ && count == count_ && visible == visible_) return;
    count_ = count;
    visible_ = visible;
    sent_ = false;
    send();
}

void UnityLauncherEntry::send() {
    if (!bus_ || sent_) return;
    GVariantBuilder properties;
    g_variant_builder_init(&properties, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&properties, "{sv}", "count", g_variant_new_int64(count_));
    g_variant_builder_add(&properties, "{sv}", "count-visible", g_variant_new_boolean(visible_));
    g_variant_builder_add(&properties, "{sv}", "quicklist", g_variant_new_string(kMenuPath));
    g_dbus_connection_emit_signal(bus_.get(), nullptr, kEntryPath, "com.canonical.Unity.LauncherEntry", "Update",
                                  g_variant_new("(sa{sv})", kAppURI, &properties), nullptr);
    sent_ = true;
}

void UnityLauncherEntry::setMenuSource(MenuSource source) {
    source_ = std::move(source);
    rebuild();
}

void UnityLauncherEntry::menuChanged() {
    rebuild();
}

void UnityLauncherEntry::rebuild() {
    std::vector<MenuItem> items = source_ ? source_() : std::vector<MenuItem>{};
    GList* old = dbusmenu_menuitem_take_children(root_.get());
    for (GList* child = old; child; child = child->next) g_signal_handlers_disconnect_by_data(child->data, this);
    g_list_free_full(old, g_object_unref);
    for (std::size_t index = 0; index < items.size(); ++index) {
        const MenuItem& item = items[index];
        DbusmenuMenuitem* entry = dbusmenu_menuitem_new();
        if (item.separator) {
            dbusmenu_menuitem_property_set(entry, DBUSMENU_MENUITEM_PROP_TYPE, DBUSMENU_CLIENT_TYPES_SEPARATOR);
        } else {
            dbusmenu_menuitem_property_set(entry, DBUSMENU_MENUITEM_PROP_LABEL, item.title.c_str());
            dbusmenu_menuitem_property_set_bool(entry, DBUSMENU_MENUITEM_PROP_ENABLED, item.enabled);
            g_object_set_data(G_OBJECT(entry), kIndexKey, GSIZE_TO_POINTER(index));
            g_signal_connect(entry, DBUSMENU_MENUITEM_SIGNAL_ITEM_ACTIVATED, G_CALLBACK(&activated), this);
        }
        dbusmenu_menuitem_child_append(root_.get(), entry);
        g_object_unref(entry);
    }
    items_ = std::move(items);
}

void UnityLauncherEntry::activated(DbusmenuMenuitem* item, unsigned, void* self) {
    auto* entry = static_cast<UnityLauncherEntry*>(self);
    const std::size_t index = GPOINTER_TO_SIZE(g_object_get_data(G_OBJECT(item), kIndexKey));
    if (index >= entry->items_.size()) return;
    // A copy: the action may rebuild the menu.
    const std::function<void()> action = entry->items_[index].action;
    if (action) action();
}

void UnityLauncherEntry::aboutToShow(DbusmenuMenuitem*, void* self) {
    static_cast<UnityLauncherEntry*>(self)->rebuild();
}

}  // namespace talvor
