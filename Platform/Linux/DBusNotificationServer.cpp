/*
 * Sends desktop notifications to whichever server owns the notification name on the session bus
 * and passes the user's choices to a handler. The name watch drives it: a new owner is first asked
 * for its capabilities, and only that answer sets `owner_` and releases the requests that waited.
 * From then on a request becomes a Notify call, and the id in its answer enters `shown_`, which
 * later replacements and signals are matched against. Losing the owner empties both, and requests
 * wait again. Callbacks hold a raw pointer to the object, so the destructor has to cut them off.
 */
#include "Platform/Linux/DBusNotificationServer.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "Morvane/JSON/Text.h"

namespace talvor {

namespace {

constexpr const char* kPath = "/org/freedesktop/Notifications";
constexpr const char* kInterface = "org.freedesktop.Notifications";
constexpr const char* kApplicationName = "Talvor Planner";
constexpr const char* kSound = "message-new-instant";
constexpr const char* kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// GVariant takes only well-formed UTF-8 without NUL; a NUL becomes U+FFFD.
std::string busText(std::string_view text) {
    // The results reach GVariant through c_str(), where a NUL would end the text early. An "a", a
    // NUL and a "b" come out as five bytes: the two letters with the three bytes of U+FFFD between
    // them.
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        if (c == '\0')
            out += kReplacement;
        else
            out += c;
    }
    if (g_utf8_validate(out.data(), static_cast<gssize>(out.size()), nullptr)) return out;
    // Returns a newly allocated copy, which has to be freed once `made` holds the text.
    gchar* valid = g_utf8_make_valid(out.data(), static_cast<gssize>(out.size()));
    std::string made(valid);
    g_free(valid);
    return made;
}

bool cancelled(const GError* error) {
    // A null error matches nothing, so a call that succeeded counts as not cancelled.
    return g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
}

}  // namespace

// One call to the server; `then` takes its answer on the main loop while the object lives.
struct DBusNotificationServer::Call {
    DBusNotificationServer* self;
    Notifications::Request request;
    // The unique name the call went to, kept so that a late answer can be told from one of the
    // present owner.
    std::string owner;
    void (DBusNotificationServer::*then)(const Call& call, GVariant* reply, const GError* error);
};

DBusNotificationServer::DBusNotificationServer(Log log) : DBusNotificationServer(nullptr, std::move(log)) {}

DBusNotificationServer::DBusNotificationServer(GDBusConnection* connection, Log log)
    : log_(std::move(log)), cancellable_(g_cancellable_new()) {
    if (connection) {
        connection_ = GObjectHandle<GDBusConnection>::retain(connection);
    } else {
        GError* error = nullptr;
        connection_ = GObjectHandle<GDBusConnection>(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error));
        if (!connection_) {
            log_(std::string("no session bus, so no notifications: ") + (error ? error->message : "unknown error"));
            g_clear_error(&error);
            // `watch_` is still 0 and `subscriptions_` empty, so the destructor has nothing to
            // undo on the missing connection.
            return;
        }
    }
    auto onSignal = [](GDBusConnection*, const gchar* sender, const gchar*, const gchar*, const gchar* name,
                       GVariant* parameters,
                       gpointer self) { static_cast<DBusNotificationServer*>(self)->signal(sender, name, parameters); };
    for (const char* name : {"ActionInvoked", "NotificationClosed"}) {
        // No sender is given, so matching signals from any program on the bus arrive here;
        // signal() drops those that are not from `owner_`.
        subscriptions_.push_back(g_dbus_connection_signal_subscribe(connection_.get(), nullptr, kInterface, name, kPath,
                                                                    nullptr, G_DBUS_SIGNAL_FLAGS_NONE, onSignal, this,
                                                                    nullptr));
    }
    // Asks the bus to start a server if none runs. One of the two handlers is called from the main
    // loop even when the owner never changes, so a server that was already running is found too.
    watch_ = g_bus_watch_name_on_connection(
        connection_.get(), kBusName, G_BUS_NAME_WATCHER_FLAGS_AUTO_START,
        [](GDBusConnection*, const gchar*, const gchar* owner, gpointer self) {
            static_cast<DBusNotificationServer*>(self)->appeared(owner);
        },
        [](GDBusConnection*, const gchar*, gpointer self) { static_cast<DBusNotificationServer*>(self)->vanished(); },
        this, nullptr);
}

DBusNotificationServer::~DBusNotificationServer() {
    // Pending calls still reach their callback afterwards, but with a cancelled error, which lets
    // them free their Call without touching this object.
    g_cancellable_cancel(cancellable_.get());
    if (watch_) g_bus_unwatch_name(watch_);
    for (const unsigned subscription : subscriptions_)
        g_dbus_connection_signal_unsubscribe(connection_.get(), subscription);
}

void DBusNotificationServer::setCategories(std::vector<Notifications::Category> categories) {
    categories_ = std::move(categories);
}

void DBusNotificationServer::show(const Notifications::Request& request) {
    if (!connection_) return;
    // Also the case between a server's appearance and its capabilities answer, when it is not yet
    // known how to write the body.
    if (!owner_) {
        // The flag is touched only when add() returns false, so the first drop logs and later ones
        // stay quiet until capabilitiesRead() clears it.
        if (!waiting_.add(request) && !std::exchange(droppedLogged_, true))
            log_("no notification server is there: only the newest " + std::to_string(WaitingNotifications::kLimit) +
                 " notifications wait for one");
        return;
    }
    send(request);
}

std::vector<std::string> DBusNotificationServer::delivered() const {
    std::vector<std::string> identifiers;
    // Lists what the server has answered for; requests still waiting or unanswered are missing.
    for (const Shown& shown : shown_) identifiers.push_back(shown.request.identifier);
    return identifiers;
}

void DBusNotificationServer::setResponseHandler(std::function<void(Notifications::Response response)> handler) {
    handler_ = std::move(handler);
}

GVariant* DBusNotificationServer::notifyParameters(const Notifications::Request& request,
                                                   const std::vector<Notifications::Action>& actions,
                                                   std::uint32_t replaces, bool markup) {
    const Notifications::Content& content = request.content;
    // Subtitle and body are joined before the escaping so that it covers both: "Today" and "a < b"
    // become two lines, and with markup the "<" of the second is escaped.
    std::string body = content.subtitle.empty() ? content.body : content.subtitle + "\n" + content.body;
    // The markup subset servers read: only "&", "<" and ">" mean something.
    if (markup) body = morvane::text::escapeHTML(body, morvane::text::Quotes::kept);
    GVariantBuilder actionList;
    g_variant_builder_init(&actionList, G_VARIANT_TYPE("as"));
    // The list alternates identifier and label, so an action has to add exactly two strings or the
    // pairs after it shift.
    g_variant_builder_add(&actionList, "s", Notifications::kDefaultAction.data());
    g_variant_builder_add(&actionList, "s", "Open");
    for (const Notifications::Action& action : actions) {
        g_variant_builder_add(&actionList, "s", busText(action.identifier).c_str());
        g_variant_builder_add(&actionList, "s", busText(action.title).c_str());
    }
    GVariantBuilder hints;
    g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&hints, "{sv}", "desktop-entry", g_variant_new_string(kDesktopEntry));
    if (content.sound)
        g_variant_builder_add(&hints, "{sv}", "sound-name", g_variant_new_string(kSound));
    else
        g_variant_builder_add(&hints, "{sv}", "suppress-sound", g_variant_new_boolean(TRUE));
    // The call ends both builders and gives a floating value, which callServer() hands on.
    return g_variant_new("(susssasa{sv}i)", kApplicationName, replaces, DBusNotificationServer::kIcon,
                         busText(content.title).c_str(), busText(body).c_str(), &actionList, &hints, -1);
}

void DBusNotificationServer::appeared(const char* owner) {
    // Capabilities first: whether bodies are markup decides how each one is written.
    callServer("GetCapabilities", nullptr, G_VARIANT_TYPE("(as)"),
               new Call{this, {}, owner, &DBusNotificationServer::capabilitiesRead});
}

void DBusNotificationServer::capabilitiesRead(const Call& call, GVariant* reply, const GError* error) {
    bool markup = false;
    if (reply) {
        GVariantIter* capabilities = nullptr;
        g_variant_get(reply, "(as)", &capabilities);
        const gchar* capability = nullptr;
        // `&s` borrows each string from the reply, so only the iterator itself needs freeing.
        while (g_variant_iter_next(capabilities, "&s", &capability))
            markup = markup || std::string_view(capability) == "body-markup";
        g_variant_iter_free(capabilities);
    } else {
        // The server is used all the same, with bodies sent as plain text.
        log_(std::string("the notification server gave no capabilities: ") + error->message);
    }
    // `owner_` and `markup_` have to be set before the waiting requests go out, because send()
    // dereferences the one and reads the other.
    owner_ = call.owner;
    markup_ = markup;
    droppedLogged_ = false;
    for (const Notifications::Request& next : waiting_.take()) send(next);
}

void DBusNotificationServer::vanished() {
    // The ids were that server's; a new one starts its own.
    owner_.reset();
    // With an old id kept, the next request of that identifier would ask the new server to replace
    // something it never showed.
    shown_.clear();
}

void DBusNotificationServer::send(const Notifications::Request& request) {
    const auto replaced = std::find_if(shown_.begin(), shown_.end(), [&](const Shown& shown) {
        return shown.request.identifier == request.identifier;
    });
    // 0 asks for a new notification. With id 7 stored for "a", a request "a" passes 7 and takes
    // its place, while "b" passes 0.
    const std::uint32_t replaces = replaced == shown_.end() ? 0 : replaced->id;
    // `owner_` must hold a name here; show() and capabilitiesRead() both make sure of it before
    // calling.
    callServer("Notify", notifyParameters(request, actionsOf(request.content.category), replaces, markup_),
               G_VARIANT_TYPE("(u)"), new Call{this, request, *owner_, &DBusNotificationServer::notifyAnswered});
}

void DBusNotificationServer::notifyAnswered(const Call& call, GVariant* reply, const GError* error) {
    if (!reply) {
        log_("the notification server refused \"" + call.request.identifier + "\": " + error->message);
        return;
    }
    std::uint32_t id = 0;
    // The reply type was given to the call, so an answer of another shape has already arrived as
    // an error.
    g_variant_get(reply, "(u)", &id);
    // An answer from a server that has since gone names nothing the new one shows.
    if (owner_ == call.owner) notified(call.request, id);
}

void DBusNotificationServer::callServer(const char* method, GVariant* parameters, const GVariantType* replyType,
                                        Call* call) {
    // Addressed to the unique name, so a server that takes over the well-known one never receives
    // a call meant for its predecessor.
    g_dbus_connection_call(
        connection_.get(), call->owner.c_str(), kPath, kInterface, method, parameters, replyType,
        G_DBUS_CALL_FLAGS_NONE, -1, cancellable_.get(),
        [](GObject* source, GAsyncResult* result, gpointer data) {
            // Owned from here on, so the Call is freed on the cancelled path too.
            std::unique_ptr<Call> call(static_cast<Call*>(data));
            GError* error = nullptr;
            GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
            // Cancelled: the server object is gone.
            if (!cancelled(error)) (call->self->*call->then)(*call, reply, error);
            if (reply) g_variant_unref(reply);
            g_clear_error(&error);
        },
        call);
}

void DBusNotificationServer::notified(const Notifications::Request& request, std::uint32_t id) {
    // Keeps `shown_` to one entry per id and per identifier. If "a" had id 7 and is now answered
    // with 9, the old entry goes by its identifier; if 7 is given to "b", it goes by its id.
    std::erase_if(shown_,
                  [&](const Shown& shown) { return shown.id == id || shown.request.identifier == request.identifier; });
    shown_.push_back({id, request});
}

void DBusNotificationServer::signal(const char* sender, const char* name, GVariant* parameters) {
    // The bus fills in the sender's unique name, the same kind of name `owner_` holds, so
    // comparing the two is enough.
    if (!owner_ || !sender || *owner_ != sender) return;
    const std::string_view signalName(name);
    // The type is checked first because g_variant_get must not be given a format that does not fit
    // the value.
    if (signalName == "NotificationClosed" && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(uu)"))) {
        std::uint32_t id = 0, reason = 0;
        g_variant_get(parameters, "(uu)", &id, &reason);
        std::erase_if(shown_, [&](const Shown& shown) { return shown.id == id; });
        return;
    }
    if (signalName != "ActionInvoked" || !g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)"))) return;
    std::uint32_t id = 0;
    const gchar* key = nullptr;
    g_variant_get(parameters, "(u&s)", &id, &key);
    const auto found = std::find_if(shown_.begin(), shown_.end(), [&](const Shown& shown) { return shown.id == id; });
    if (found == shown_.end()) return;
    const std::vector<Notifications::Action> actions = actionsOf(found->request.content.category);
    const bool known = key == Notifications::kDefaultAction ||
                       std::any_of(actions.begin(), actions.end(),
                                   [&](const Notifications::Action& action) { return action.identifier == key; });
    if (!known || !handler_) return;
    // A choice does not remove the entry; that is left to NotificationClosed, a replacement or the
    // server's going.
    handler_(Notifications::Response{key, found->request.identifier, found->request.content});
}

std::vector<Notifications::Action> DBusNotificationServer::actionsOf(const std::string& category) const {
    const auto found = std::find_if(categories_.begin(), categories_.end(),
                                    [&](const Notifications::Category& c) { return c.identifier == category; });
    // Read when sending and again at a choice, so a button that has left its category in between
    // no longer counts. An unknown category leaves just the default action.
    return found == categories_.end() ? std::vector<Notifications::Action>{} : found->actions;
}

}  // namespace talvor
