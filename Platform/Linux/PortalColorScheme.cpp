/*
 * Keeps the desktop's dark or light preference in dark_, filled first by one blocking read in the
 * constructor and then by SettingChanged signals. Both ways go through scheme(), which reduces the
 * portal's value to dark, light or none. Where the bus or the portal gives no answer, dark_ stays
 * empty.
 */
#include "Platform/Linux/PortalColorScheme.h"

#include <string_view>
#include <utility>

namespace talvor {

namespace {

constexpr const char* kPortal = "org.freedesktop.portal.Desktop";
constexpr const char* kPath = "/org/freedesktop/portal/desktop";
constexpr const char* kSettings = "org.freedesktop.portal.Settings";
constexpr const char* kNamespace = "org.freedesktop.appearance";
constexpr const char* kKey = "color-scheme";

// A value as the portal gives it, within one variant or two (ReadOne's and Read's answers).
std::optional<bool> scheme(GVariant* value) {
    // The extra reference leaves the caller's own untouched; each turn of the loop trades the
    // outer value for the one inside it.
    GVariant* inner = g_variant_ref(value);
    while (g_variant_is_of_type(inner, G_VARIANT_TYPE_VARIANT)) {
        GVariant* unwrapped = g_variant_get_variant(inner);
        g_variant_unref(inner);
        inner = unwrapped;
    }
    std::optional<bool> dark;
    if (g_variant_is_of_type(inner, G_VARIANT_TYPE_UINT32) && g_variant_get_uint32(inner) == 1) dark = true;
    if (g_variant_is_of_type(inner, G_VARIANT_TYPE_UINT32) && g_variant_get_uint32(inner) == 2) dark = false;
    g_variant_unref(inner);
    return dark;
}

}  // namespace

PortalColorScheme::PortalColorScheme(std::function<void()> changed)
    : changed_(std::move(changed)), bus_(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)) {
    if (!bus_) return;
    // Followed before it is read, so that no change falls between the two.
    subscription_ =
        g_dbus_connection_signal_subscribe(bus_.get(), kPortal, kSettings, "SettingChanged", kPath, kNamespace,
                                           G_DBUS_SIGNAL_FLAGS_NONE, &settingChanged, this, nullptr);
    // Holds the constructor up for at most 500 ms, and does not start a portal that is not
    // running.
    GVariant* reply = g_dbus_connection_call_sync(bus_.get(), kPortal, kPath, kSettings, "ReadOne",
                                                  g_variant_new("(ss)", kNamespace, kKey), G_VARIANT_TYPE("(v)"),
                                                  G_DBUS_CALL_FLAGS_NO_AUTO_START, 500, nullptr, nullptr);
    if (!reply) return;
    GVariant* value = g_variant_get_child_value(reply, 0);
    dark_ = scheme(value);
    g_variant_unref(value);
    g_variant_unref(reply);
}

PortalColorScheme::~PortalColorScheme() {
    // The subscription holds a bare pointer to this object, so it must end before the object does.
    if (subscription_) g_dbus_connection_signal_unsubscribe(bus_.get(), subscription_);
}

void PortalColorScheme::settingChanged(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                                       GVariant* parameters, gpointer self) {
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ssv)"))) return;
    const gchar* space = nullptr;
    const gchar* key = nullptr;
    GVariant* value = nullptr;
    // The two strings are borrowed from parameters, while value is a new reference to be released.
    g_variant_get(parameters, "(&s&sv)", &space, &key, &value);
    auto* me = static_cast<PortalColorScheme*>(self);
    const std::optional<bool> dark = scheme(value);
    g_variant_unref(value);
    // The subscription already filters on the namespace, but its other keys arrive too. A signal
    // that leaves the preference as it was does not run the callback.
    if (std::string_view(space) != kNamespace || std::string_view(key) != kKey || dark == me->dark_) return;
    // Stored first, so that a callback asking dark() gets the new value.
    me->dark_ = dark;
    if (me->changed_) me->changed_();
}

}  // namespace talvor
