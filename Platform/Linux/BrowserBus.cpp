/*
 * Answers the browsers' extension over D-Bus on the program's side, and asks the same questions on
 * the host's side. A call arriving in methodCall is parked in a Call while the bus is asked for
 * the sender's user and process; credentialsRead then refuses it or passes it to answer, which
 * unpacks the arguments, asks the served BrowserExtensions and replies. Both sides rest on the
 * same argument types, so the XML, the format strings in answer and those in BusBrowserExtensions
 * have to change together. Callbacks that may outlive the service reach it through a weak pointer
 * to self_.
 */
#include "Platform/Linux/BrowserBus.h"

#include <unistd.h>

#include <utility>

#include "Platform/Linux/DBusObject.h"
#include "Platform/Linux/ProcessFacts.h"

namespace talvor {
namespace {

// GDBus checks incoming calls against this description and itself turns away an unknown method or
// wrong argument types, so answer can unpack without checking. The interface name repeats
// BrowserBus::kInterface, which the hosts call by; the two must stay equal.
constexpr const char* kInterfaceXML = R"xml(<node>
  <interface name="com.talvorplanner.TalvorPlanner.Browser">
    <method name="Shield">
      <arg type="s" name="browser" direction="in"/>
      <arg type="x" name="browser_process" direction="in"/>
      <arg type="b" name="focusing" direction="out"/>
      <arg type="as" name="sites" direction="out"/>
      <arg type="x" name="seconds_left" direction="out"/>
    </method>
    <method name="Page">
      <arg type="s" name="browser" direction="in"/>
      <arg type="x" name="browser_process" direction="in"/>
      <arg type="s" name="address" direction="in"/>
      <arg type="b" name="blocked" direction="out"/>
      <arg type="s" name="site" direction="out"/>
      <arg type="s" name="page" direction="out"/>
    </method>
    <method name="TabShown">
      <arg type="s" name="browser" direction="in"/>
      <arg type="x" name="browser_process" direction="in"/>
      <arg type="s" name="address" direction="in"/>
      <arg type="s" name="title" direction="in"/>
    </method>
  </interface>
</node>)xml";

// Parsed once and kept for the life of the process, because the returned interface belongs to the
// node. Null when the XML does not parse; the constructor then registers nothing.
GDBusInterfaceInfo* interfaceInfo() {
    static GDBusNodeInfo* const info = g_dbus_node_info_new_for_xml(kInterfaceXML, nullptr);
    return info ? info->interfaces[0] : nullptr;
}

// Answers while the program is not yet made, or already gone.
class NotFocusing final : public BrowserExtensions {
public:
    Shield shield(const Caller&) override { return {}; }
    std::optional<Page> page(const Caller&, const std::string&) override { return std::nullopt; }
    void tabShown(const Caller&, const std::string&, const std::string&) override {}
    void gone(const std::string&) override {}
};

void refuse(GDBusMethodInvocation* invocation, const char* why) {
    g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.AccessDenied", why);
}

}  // namespace

bool isBrowserHost(std::int64_t process, std::int64_t browserProcess, const std::filesystem::path& hostProgram) {
    std::error_code error;
    const std::filesystem::path running = processFacts::program(process);
    // equivalent compares the files themselves, not the spelling of the paths, so a symbolic link
    // to the host program matches; with the error code passed, a missing file gives false instead
    // of an exception. For a host 4120 started by browser 3000, naming 3000 gives true and naming
    // 3001 false.
    return !running.empty() && std::filesystem::equivalent(running, hostProgram, error) &&
           processFacts::parent(process) == browserProcess;
}

// One method call waiting for the bus to say whose it is.
struct DBusBrowserService::Call {
    // A weak pointer to a pointer: self_ holds the lasting reference, so lock fails once the
    // service is destroyed.
    std::weak_ptr<DBusBrowserService*> service;
    GObjectHandle<GDBusMethodInvocation> invocation;
    std::string sender, method;
    std::int64_t process = 0;
};

DBusBrowserService::DBusBrowserService(GDBusConnection* connection, std::filesystem::path hostProgram)
    : connection_(GObjectHandle<GDBusConnection>::retain(connection)),
      hostProgram_(std::move(hostProgram)),
      self_(std::make_shared<DBusBrowserService*>(this)) {
    if (!connection_ || !interfaceInfo()) return;
    static const GDBusInterfaceVTable table{&DBusBrowserService::methodCall, nullptr, nullptr, {}};
    registration_ = dbusObject::registered(connection_.get(), BrowserBus::kObjectPath, interfaceInfo(), table, this,
                                           "the browsers' extension");
}

DBusBrowserService::~DBusBrowserService() {
    // Unregistering stops new calls into this object, and unwatching releases what the leftover
    // watches hold. The extensions are not told gone for callers still on the bus.
    if (registration_) g_dbus_connection_unregister_object(connection_.get(), registration_);
    for (const auto& [sender, id] : watches_) g_bus_unwatch_name(id);
}

void DBusBrowserService::methodCall(GDBusConnection* connection, const gchar* sender, const gchar*, const gchar*,
                                    const gchar* method, GVariant*, GDBusMethodInvocation* invocation, gpointer self) {
    auto& service = *static_cast<DBusBrowserService*>(self);
    if (!sender) {
        refuse(invocation, "Only a caller on the bus is answered");
        return;
    }
    // The session bus is the user's own, but a bus may be shared: the caller's user is asked,
    // and its process, which a front tab's report is judged by. The call takes over the
    // reference that answering it gives back.
    auto* call = new Call{service.self_, GObjectHandle<GDBusMethodInvocation>(invocation), sender, method};
    g_dbus_connection_call(connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                           "GetConnectionCredentials", g_variant_new("(s)", sender), G_VARIANT_TYPE("(a{sv})"),
                           G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &DBusBrowserService::credentialsRead, call);
}

void DBusBrowserService::credentialsRead(GObject* bus, GAsyncResult* result, gpointer data) {
    const std::unique_ptr<Call> call(static_cast<Call*>(data));
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, nullptr);
    std::optional<guint32> user;
    if (reply) {
        GVariant* credentials = g_variant_get_child_value(reply, 0);
        guint32 value = 0;
        // The lookup fails on a missing key or another type. user then stays empty, and an empty
        // optional differs from any uid, so a question the bus did not answer ends in the refusal
        // below.
        if (g_variant_lookup(credentials, "UnixUserID", "u", &value)) user = value;
        if (g_variant_lookup(credentials, "ProcessID", "u", &value)) call->process = value;
        g_variant_unref(credentials);
        g_variant_unref(reply);
    }
    GDBusMethodInvocation* invocation = call->invocation.get();
    const auto service = call->service.lock();
    if (user != getuid() || !service) {
        // Replying uses up one reference and the handle in call drops its own at return, hence the
        // extra one.
        refuse(g_object_ref(invocation), "Only this user is answered");
        return;
    }
    (*service)->answer(*call);
}

void DBusBrowserService::answer(const Call& call) {
    static NotFocusing none;
    BrowserExtensions& extensions = extensions_ ? *extensions_ : none;
    // The strings borrowed below live in the invocation's parameters. The reply gives up the
    // reference taken here, while the one in call keeps them valid to the end.
    GDBusMethodInvocation* invocation = g_object_ref(call.invocation.get());
    GVariant* parameters = g_dbus_method_invocation_get_parameters(invocation);
    const gchar* browser = nullptr;
    gint64 process = 0;
    g_variant_get_child(parameters, 0, "&s", &browser);
    // The browser's process as the caller names it, whereas call.process is the caller's own as
    // the bus tells it; a tab report is judged by comparing the first with the parent of the
    // second.
    g_variant_get_child(parameters, 1, "x", &process);
    const BrowserExtensions::Caller caller{call.sender, browser, process};
    // Done before the method is looked at, so a caller whose tab report is refused is watched as
    // well.
    watch(call.sender);
    if (call.method == "Shield") {
        const BrowserExtensions::Shield shield = extensions.shield(caller);
        g_dbus_method_invocation_return_value(
            invocation,
            g_variant_new("(b@asx)", shield.focusing, dbusObject::stringArray(shield.sites), shield.secondsLeft));
    } else if (call.method == "Page") {
        const gchar* address = nullptr;
        g_variant_get_child(parameters, 2, "&s", &address);
        const std::optional<BrowserExtensions::Page> page = extensions.page(caller, address);
        // D-Bus has no null string: without a page the flag is false and both texts are empty, and
        // the host goes by the flag.
        g_dbus_method_invocation_return_value(invocation,
                                              g_variant_new("(bss)", page.has_value(), page ? page->site.c_str() : "",
                                                            page ? page->address.c_str() : ""));
    } else if (!isBrowserHost(call.process, process, hostProgram_)) {
        refuse(invocation, "Only the browser's own host program tells its front tab");
    } else {
        const gchar* address = nullptr;
        const gchar* title = nullptr;
        g_variant_get_child(parameters, 2, "&s", &address);
        g_variant_get_child(parameters, 3, "&s", &title);
        extensions.tabShown(caller, address, title);
        g_dbus_method_invocation_return_value(invocation, nullptr);
    }
}

void DBusBrowserService::watch(const std::string& sender) {
    // One watch for a caller, however often it calls: emplace would not store a second id, and
    // that watch could no longer be ended.
    if (watches_.contains(sender)) return;
    struct Watch {
        std::weak_ptr<DBusBrowserService*> service;
        std::string sender;
    };
    // The handler comes later from the main loop, even for a sender that has already left, so the
    // id is in watches_ by then.
    const guint id = g_bus_watch_name_on_connection(
        connection_.get(), sender.c_str(), G_BUS_NAME_WATCHER_FLAGS_NONE, nullptr,
        [](GDBusConnection*, const gchar*, gpointer data) {
            const auto* watch = static_cast<Watch*>(data);
            const auto service = watch->service.lock();
            if (!service) return;
            DBusBrowserService& self = **service;
            const auto found = self.watches_.find(watch->sender);
            if (found == self.watches_.end()) return;
            const std::string sender = watch->sender;
            // Unwatching frees `watch`: nothing of it is read after this.
            const guint id = found->second;
            self.watches_.erase(found);
            g_bus_unwatch_name(id);
            if (self.extensions_) self.extensions_->gone(sender);
        },
        new Watch{self_, sender}, [](gpointer data) { delete static_cast<Watch*>(data); });
    watches_.emplace(sender, id);
}

BusBrowserExtensions::BusBrowserExtensions(GDBusConnection* connection, std::string busName)
    : connection_(GObjectHandle<GDBusConnection>::retain(connection)), busName_(std::move(busName)) {}

// Takes over floating parameters as the D-Bus call does, so they are sunk and freed when there is
// no connection. A refusal, a timeout and a reply of an unexpected type give null too; any other
// reply is the caller's to unref.
GVariant* BusBrowserExtensions::call(const char* method, GVariant* parameters, const GVariantType* reply) {
    if (!connection_) {
        g_variant_unref(g_variant_ref_sink(parameters));
        return nullptr;
    }
    // Never started for a browser: a program that does not run is not focusing.
    return g_dbus_connection_call_sync(connection_.get(), busName_.c_str(), BrowserBus::kObjectPath,
                                       BrowserBus::kInterface, method, parameters, reply,
                                       G_DBUS_CALL_FLAGS_NO_AUTO_START, BrowserBus::kCallTimeoutMs, nullptr, nullptr);
}

BrowserExtensions::Shield BusBrowserExtensions::shield(const Caller& caller) {
    GVariant* reply = call("Shield", g_variant_new("(sx)", caller.browser.c_str(), gint64(caller.browserProcess)),
                           G_VARIANT_TYPE("(basx)"));
    if (!reply) return {};
    Shield shield;
    gboolean focusing = FALSE;
    GVariantIter* sites = nullptr;
    gint64 left = 0;
    // The array comes out as an iterator that has to be freed; the site texts are borrowed from
    // the reply and so copied before it is released.
    g_variant_get(reply, "(basx)", &focusing, &sites, &left);
    const gchar* site = nullptr;
    while (g_variant_iter_next(sites, "&s", &site)) shield.sites.emplace_back(site);
    g_variant_iter_free(sites);
    g_variant_unref(reply);
    shield.focusing = focusing != FALSE;
    shield.secondsLeft = left;
    return shield;
}

std::optional<BrowserExtensions::Page> BusBrowserExtensions::page(const Caller& caller, const std::string& address) {
    GVariant* reply =
        call("Page", g_variant_new("(sxs)", caller.browser.c_str(), gint64(caller.browserProcess), address.c_str()),
             G_VARIANT_TYPE("(bss)"));
    if (!reply) return std::nullopt;
    gboolean blocked = FALSE;
    const gchar* site = nullptr;
    const gchar* page = nullptr;
    g_variant_get(reply, "(b&s&s)", &blocked, &site, &page);
    std::optional<Page> answer;
    // Both texts point into the reply, so the page is filled before the unref.
    if (blocked) answer = Page{site, page};
    g_variant_unref(reply);
    return answer;
}

// The caller does not learn whether the report was heard: a refusal and a program not running both
// give null, a success an empty reply that still has to be released.
void BusBrowserExtensions::tabShown(const Caller& caller, const std::string& address, const std::string& title) {
    GVariant* reply = call(
        "TabShown",
        g_variant_new("(sxss)", caller.browser.c_str(), gint64(caller.browserProcess), address.c_str(), title.c_str()),
        G_VARIANT_TYPE_UNIT);
    if (reply) g_variant_unref(reply);
}

}  // namespace talvor
