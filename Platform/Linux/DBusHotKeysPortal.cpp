/*
 * Speaks to the desktop portal's GlobalShortcuts interface over the session bus. A request goes
 * out as a coroutine that tells no more than whether the portal took it; what came of it arrives
 * later as a signal, which the static callbacks check, unpack and hand to signals_. So listen
 * belongs before the first request, or an early response goes unheard. listen and offer share
 * bus_, opened by whichever needs it first; the requests do not open it and answer false without
 * it.
 */
#include "Platform/Linux/DBusHotKeysPortal.h"

#include <cstdint>
#include <string_view>
#include <utility>

#include "Morvane/Runtime/OneShotEvent.h"

namespace talvor {

namespace {

constexpr const char* kPortal = "org.freedesktop.portal.Desktop";
constexpr const char* kPath = "/org/freedesktop/portal/desktop";
constexpr const char* kInterface = "org.freedesktop.portal.GlobalShortcuts";
constexpr const char* kRequest = "org.freedesktop.portal.Request";

// A lookup fails on another type, so the text is tried as a string and then as an object path; a
// session handle is accepted as either. A missing key gives the empty text.
std::string textOf(GVariant* dictionary, const char* key) {
    const gchar* text = nullptr;
    if (!g_variant_lookup(dictionary, key, "&s", &text) && !g_variant_lookup(dictionary, key, "&o", &text)) return "";
    return text;
}

// a(sa{sv}): each hot key's id, its description and the trigger the desktop tells.
std::vector<HotKeysPortal::HotKey> hotKeysOf(GVariant* array) {
    std::vector<HotKeysPortal::HotKey> hotKeys;
    GVariantIter iter;
    g_variant_iter_init(&iter, array);
    const gchar* id = nullptr;
    GVariant* values = nullptr;
    // id is borrowed from the array, while values is a new reference on each round and has to be
    // released there.
    while (g_variant_iter_next(&iter, "(&s@a{sv})", &id, &values)) {
        // The trigger read here is the desktop's description of it, while hotKeysVariant sends the
        // same field as preferred_trigger: it holds different texts in the two directions.
        hotKeys.push_back({id, textOf(values, "description"), textOf(values, "trigger_description")});
        g_variant_unref(values);
    }
    return hotKeys;
}

GVariant* hotKeysVariant(const std::vector<HotKeysPortal::HotKey>& hotKeys) {
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE("a(sa{sv})"));
    for (const HotKeysPortal::HotKey& hotKey : hotKeys) {
        GVariantBuilder values;
        g_variant_builder_init(&values, G_VARIANT_TYPE_VARDICT);
        g_variant_builder_add(&values, "{sv}", "description", g_variant_new_string(hotKey.description.c_str()));
        // Without a wished trigger the key is left out, not sent as an empty text.
        if (!hotKey.trigger.empty())
            g_variant_builder_add(&values, "{sv}", "preferred_trigger", g_variant_new_string(hotKey.trigger.c_str()));
        // Adding the inner builder ends it and takes its contents, so nothing of it is left to
        // clear.
        g_variant_builder_add(&builder, "(sa{sv})", hotKey.id.c_str(), &values);
    }
    return g_variant_builder_end(&builder);
}

GVariant* tokenOptions(const std::string& handleToken) {
    GVariantBuilder options;
    g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(handleToken.c_str()));
    return g_variant_builder_end(&options);
}

}  // namespace

DBusHotKeysPortal::DBusHotKeysPortal() : cancellable_(g_cancellable_new()) {}

DBusHotKeysPortal::~DBusHotKeysPortal() {
    // Calls under way end with an error, and their callback uses nothing but its own Asking. The
    // signals' callbacks are given this object itself, so they are unsubscribed; a subscription
    // exists only once bus_ is set.
    g_cancellable_cancel(cancellable_.get());
    for (const guint subscription : subscriptions_) g_dbus_connection_signal_unsubscribe(bus_.get(), subscription);
}

void DBusHotKeysPortal::listen(Signals signals) {
    // A second listen swaps the handlers and keeps the subscriptions, as doubled ones would report
    // a signal twice. Without a bus nothing is subscribed, and a later listen tries again.
    signals_ = std::move(signals);
    if (!bus_) bus_ = GObjectHandle<GDBusConnection>(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
    if (!bus_ || !subscriptions_.empty()) return;
    // Requests' objects come and go under the portal's path: any of them.
    subscribe(kRequest, "Response", nullptr, &DBusHotKeysPortal::responded);
    subscribe(kInterface, "Activated", kPath, &DBusHotKeysPortal::activated);
    subscribe(kInterface, "Deactivated", kPath, &DBusHotKeysPortal::activated);
    subscribe(kInterface, "ShortcutsChanged", kPath, &DBusHotKeysPortal::changed);
    // From the bus itself, whose name no client may own.
    subscriptions_.push_back(g_dbus_connection_signal_subscribe(
        bus_.get(), "org.freedesktop.DBus", "org.freedesktop.DBus", "NameOwnerChanged", "/org/freedesktop/DBus",
        kPortal, G_DBUS_SIGNAL_FLAGS_NONE, &DBusHotKeysPortal::ownerChanged, this, nullptr));
}

void DBusHotKeysPortal::subscribe(const char* interface, const char* member, const char* path,
                                  GDBusSignalCallback heard) {
    // The null sender lets signals from any client through, so the callbacks for these hand the
    // sender's name on with what they heard.
    subscriptions_.push_back(g_dbus_connection_signal_subscribe(bus_.get(), nullptr, interface, member, path, nullptr,
                                                                G_DBUS_SIGNAL_FLAGS_NONE, heard, this, nullptr));
}

morvane::Task<DBusHotKeysPortal::Reply> DBusHotKeysPortal::call(const char* name, const char* path,
                                                                const char* interface, const char* method,
                                                                GVariant* parameters, const GVariantType* replyType,
                                                                bool* unowned) {
    if (!bus_) {
        // The bus call would have taken over the floating parameters; without it they are freed
        // here.
        g_variant_unref(g_variant_ref_sink(parameters));
        co_return nullptr;
    }
    // Belongs to the callback, which deletes it when it ends, perhaps before the coroutine goes
    // on; hence the copies of the event and of the shared flag taken before the call is made.
    struct Asking {
        morvane::OneShotEvent<Reply> done;
        std::shared_ptr<bool> unowned = std::make_shared<bool>(false);
    };
    auto* asking = new Asking;
    const morvane::OneShotEvent<Reply> done = asking->done;
    const std::shared_ptr<bool> nameUnowned = asking->unowned;
    g_dbus_connection_call(
        bus_.get(), name, path, interface, method, parameters, replyType, G_DBUS_CALL_FLAGS_NONE, -1,
        cancellable_.get(),
        [](GObject* bus, GAsyncResult* result, gpointer data) {
            const std::unique_ptr<Asking> asking(static_cast<Asking*>(data));
            GError* error = nullptr;
            GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, &error);
            *asking->unowned = g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN) ||
                               g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER);
            g_clear_error(&error);
            // Completed after the flag is written, since the waiter reads the flag once the event
            // is done. A cancelled call, like other errors that do not concern the name's owner,
            // gives null with the flag false.
            asking->done.complete(reply ? Reply(reply, &g_variant_unref) : nullptr);
        },
        asking);
    Reply reply = co_await done;
    if (unowned) *unowned = *nameUnowned;
    co_return reply;
}

// Answers none without a bus or without an owner of the portal's name. A portal that is there but
// answers the version with an error still gives an offer, with version 0.
morvane::Task<std::optional<HotKeysPortal::Offer>> DBusHotKeysPortal::offer() {
    if (!bus_) bus_ = GObjectHandle<GDBusConnection>(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
    if (!bus_) co_return std::nullopt;
    // Asked first, as it may start the portal; a portal without the interface (or one still
    // coming up) answers an error, no portal at all the bus's.
    bool unowned = false;
    const Reply version = co_await call(kPortal, kPath, "org.freedesktop.DBus.Properties", "Get",
                                        g_variant_new("(ss)", kInterface, "version"), G_VARIANT_TYPE("(v)"), &unowned);
    if (unowned) co_return std::nullopt;
    std::uint32_t number = 0;
    if (version) {
        GVariant* value = nullptr;
        g_variant_get(version.get(), "(v)", &value);
        // g_variant_get_uint32 needs exactly this type; a version of another type counts as 0.
        if (g_variant_is_of_type(value, G_VARIANT_TYPE_UINT32)) number = g_variant_get_uint32(value);
        g_variant_unref(value);
    }
    // Signals carry the sender's unique name, such as :1.42, not the well-known one, so the offer
    // tells the unique one. The portal may have left since the version was asked; then there is no
    // offer.
    const Reply owner = co_await call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                      "GetNameOwner", g_variant_new("(s)", kPortal), G_VARIANT_TYPE("(s)"));
    if (!owner) co_return std::nullopt;
    const gchar* portal = nullptr;
    g_variant_get(owner.get(), "(&s)", &portal);
    co_return Offer{number, portal, g_dbus_connection_get_unique_name(bus_.get())};
}

// True means that the portal took the request, not that it was granted: that comes with the
// Response signal. The request's path in the reply is not kept.
morvane::Task<bool> DBusHotKeysPortal::callPortal(const char* method, GVariant* parameters) {
    const Reply reply = co_await call(kPortal, kPath, kInterface, method, parameters, G_VARIANT_TYPE("(o)"));
    co_return reply != nullptr;
}

// The texts are taken by value so that they live in the coroutine's frame for as long as it runs.
morvane::Task<bool> DBusHotKeysPortal::createSession(std::string handleToken, std::string sessionToken) {
    GVariantBuilder options;
    g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(handleToken.c_str()));
    g_variant_builder_add(&options, "{sv}", "session_handle_token", g_variant_new_string(sessionToken.c_str()));
    co_return co_await callPortal("CreateSession", g_variant_new("(a{sv})", &options));
}

morvane::Task<bool> DBusHotKeysPortal::bindShortcuts(std::string session, std::vector<HotKey> hotKeys,
                                                     std::string handleToken) {
    // The places marked @ take the finished variants as they are, along with their floating
    // references.
    GVariant* parameters =
        g_variant_new("(o@a(sa{sv})s@a{sv})", session.c_str(), hotKeysVariant(hotKeys), "", tokenOptions(handleToken));
    co_return co_await callPortal("BindShortcuts", parameters);
}

// The list itself comes through responded, in the response's hotKeys.
morvane::Task<bool> DBusHotKeysPortal::listShortcuts(std::string session, std::string handleToken) {
    GVariant* parameters = g_variant_new("(o@a{sv})", session.c_str(), tokenOptions(handleToken));
    co_return co_await callPortal("ListShortcuts", parameters);
}

void DBusHotKeysPortal::responded(GDBusConnection*, const gchar* sender, const gchar* path, const gchar*, const gchar*,
                                  GVariant* parameters, gpointer self) {
    auto* me = static_cast<DBusHotKeysPortal*>(self);
    // g_variant_get demands a matching type, so a signal of another shape is dropped before
    // anything is unpacked.
    if (!sender || !me->signals_.response || !g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ua{sv})"))) return;
    std::uint32_t code = 2;
    GVariant* results = nullptr;
    g_variant_get(parameters, "(u@a{sv})", &code, &results);
    // session and hotKeys stay unset when the results lack them; a shortcuts array without entries
    // gives an empty list instead, so the two cases can be told apart.
    Response response{path, code, std::nullopt, std::nullopt};
    if (const std::string session = textOf(results, "session_handle"); !session.empty()) response.session = session;
    if (GVariant* shortcuts = g_variant_lookup_value(results, "shortcuts", G_VARIANT_TYPE("a(sa{sv})"))) {
        response.hotKeys = hotKeysOf(shortcuts);
        g_variant_unref(shortcuts);
    }
    g_variant_unref(results);
    me->signals_.response(sender, response);
}

void DBusHotKeysPortal::activated(GDBusConnection*, const gchar* sender, const gchar*, const gchar*,
                                  const gchar* member, GVariant* parameters, gpointer self) {
    auto* me = static_cast<DBusHotKeysPortal*>(self);
    if (!sender || !me->signals_.activation || !g_variant_is_of_type(parameters, G_VARIANT_TYPE("(osta{sv})"))) return;
    const gchar* session = nullptr;
    const gchar* id = nullptr;
    // session and id point into parameters and are valid during this callback; the time and the
    // options are skipped.
    g_variant_get(parameters, "(&o&sta{sv})", &session, &id, nullptr, nullptr);
    // Both signals end here: true for Activated, false for Deactivated.
    me->signals_.activation(sender, session, id, std::string_view(member) == "Activated");
}

void DBusHotKeysPortal::changed(GDBusConnection*, const gchar* sender, const gchar*, const gchar*, const gchar*,
                                GVariant* parameters, gpointer self) {
    auto* me = static_cast<DBusHotKeysPortal*>(self);
    if (!sender || !me->signals_.changed || !g_variant_is_of_type(parameters, G_VARIANT_TYPE("(oa(sa{sv}))"))) return;
    const gchar* session = nullptr;
    GVariant* shortcuts = nullptr;
    g_variant_get(parameters, "(&o@a(sa{sv}))", &session, &shortcuts);
    // The hot keys are copied out of shortcuts, a reference of this callback's own that is
    // released once the handler returns.
    me->signals_.changed(sender, session, hotKeysOf(shortcuts));
    g_variant_unref(shortcuts);
}

void DBusHotKeysPortal::ownerChanged(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                                     GVariant* parameters, gpointer self) {
    auto* me = static_cast<DBusHotKeysPortal*>(self);
    if (!me->signals_.restarted || !g_variant_is_of_type(parameters, G_VARIANT_TYPE("(sss)"))) return;
    const gchar* owner = nullptr;
    g_variant_get(parameters, "(&s&s&s)", nullptr, nullptr, &owner);
    // The third text is the new owner, empty when the portal leaves. A change from :1.42 to none
    // tells nothing; one from none to :1.57 calls restarted with :1.57, and so does a first start,
    // as the old owner is not looked at.
    if (*owner != '\0') me->signals_.restarted(owner);
}

}  // namespace talvor
