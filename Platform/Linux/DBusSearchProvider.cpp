/*
 * Lets the GNOME and KDE desktop searches query the program over D-Bus. The constructor registers
 * one object per interface, with gnomeCall and krunnerCall as their handlers. A handler turns the
 * arguments into plain strings, asks the SearchProvider and packs what it returns into the reply.
 * GNOME fetches ids and their details in separate calls, whereas a KRunner match needs both at
 * once. When no provider is set, an empty one answers in its place.
 */
#include "Platform/Linux/DBusSearchProvider.h"

#include <algorithm>
#include <string>

#include "Platform/Linux/DBusObject.h"

namespace talvor {
namespace {

// GDBus checks a call's arguments against this text before a handler sees them, so the handlers
// read them by position without checking types. The order of the interfaces counts too: the
// constructor picks GNOME's as 0 and KRunner's as 1.
constexpr const char* kInterfaces = R"xml(<node>
  <interface name="org.gnome.Shell.SearchProvider2">
    <method name="GetInitialResultSet">
      <arg type="as" name="terms" direction="in"/>
      <arg type="as" name="results" direction="out"/>
    </method>
    <method name="GetSubsearchResultSet">
      <arg type="as" name="previous_results" direction="in"/>
      <arg type="as" name="terms" direction="in"/>
      <arg type="as" name="results" direction="out"/>
    </method>
    <method name="GetResultMetas">
      <arg type="as" name="identifiers" direction="in"/>
      <arg type="aa{sv}" name="metas" direction="out"/>
    </method>
    <method name="ActivateResult">
      <arg type="s" name="identifier" direction="in"/>
      <arg type="as" name="terms" direction="in"/>
      <arg type="u" name="timestamp" direction="in"/>
    </method>
    <method name="LaunchSearch">
      <arg type="as" name="terms" direction="in"/>
      <arg type="u" name="timestamp" direction="in"/>
    </method>
  </interface>
  <interface name="org.kde.krunner1">
    <method name="Actions">
      <arg type="a(sss)" name="matches" direction="out"/>
    </method>
    <method name="Match">
      <arg type="s" name="query" direction="in"/>
      <arg type="a(sssida{sv})" name="matches" direction="out"/>
    </method>
    <method name="Run">
      <arg type="s" name="matchId" direction="in"/>
      <arg type="s" name="actionId" direction="in"/>
    </method>
  </interface>
</node>)xml";

constexpr const char* kIconName = "com.talvorplanner.TalvorPlanner";
// KRunner's match types: a possible match, not an exact one.
constexpr gint32 kPossibleMatch = 30;

GDBusNodeInfo* interfaces() {
    // Parsed once, on the first call, and kept for the rest of the run. It is null if the text
    // does not parse, which the constructor checks.
    static GDBusNodeInfo* const info = g_dbus_node_info_new_for_xml(kInterfaces, nullptr);
    return info;
}

std::vector<std::string> strings(GVariant* array) {
    std::vector<std::string> out;
    GVariantIter iter;
    // The iterator takes no reference, so `array` has to outlive the loop. The texts are copied,
    // so callers can unref it right afterwards.
    g_variant_iter_init(&iter, array);
    const gchar* text = nullptr;
    while (g_variant_iter_next(&iter, "&s", &text)) out.emplace_back(text);
    return out;
}

// Each branch answers its invocation once, which also gives it up, and the type of the answer has
// to match the XML above.
void gnomeCall(SearchProvider& provider, const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation) {
    const std::string name = method;
    if (name == "GetInitialResultSet") {
        // The child comes with a reference of its own, hence the unref once strings() has copied
        // its texts.
        GVariant* terms = g_variant_get_child_value(parameters, 0);
        const auto results = provider.results(strings(terms));
        g_variant_unref(terms);
        // `@as` takes a ready-made value and absorbs its floating reference, so the array needs no
        // unref.
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(@as)", dbusObject::stringArray(results)));
    } else if (name == "GetSubsearchResultSet") {
        GVariant* previous = g_variant_get_child_value(parameters, 0);
        GVariant* terms = g_variant_get_child_value(parameters, 1);
        const std::vector<std::string> results = provider.subresults(strings(previous), strings(terms));
        g_variant_unref(previous);
        g_variant_unref(terms);
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(@as)", dbusObject::stringArray(results)));
    } else if (name == "GetResultMetas") {
        GVariant* ids = g_variant_get_child_value(parameters, 0);
        GVariantBuilder metas;
        g_variant_builder_init(&metas, G_VARIANT_TYPE("aa{sv}"));
        for (const SearchProvider::Meta& meta : provider.metas(strings(ids))) {
            // Each result is a dictionary opened inside the outer array and has to be closed
            // before the next one starts.
            g_variant_builder_open(&metas, G_VARIANT_TYPE("a{sv}"));
            g_variant_builder_add(&metas, "{sv}", "id", g_variant_new_string(meta.id.c_str()));
            g_variant_builder_add(&metas, "{sv}", "name", g_variant_new_string(meta.name.c_str()));
            g_variant_builder_add(&metas, "{sv}", "description", g_variant_new_string(meta.description.c_str()));
            g_variant_builder_add(&metas, "{sv}", "gicon", g_variant_new_string(kIconName));
            g_variant_builder_close(&metas);
        }
        g_variant_unref(ids);
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(aa{sv})", &metas));
    } else if (name == "ActivateResult") {
        const gchar* id = nullptr;
        g_variant_get_child(parameters, 0, "&s", &id);
        // The outcome is not reported: the method has no out argument, so the caller gets the same
        // empty reply either way.
        provider.activate(id);
        g_dbus_method_invocation_return_value(invocation, nullptr);
    } else if (name == "LaunchSearch") {
        GVariant* terms = g_variant_get_child_value(parameters, 0);
        provider.launchSearch(strings(terms));
        g_variant_unref(terms);
        g_dbus_method_invocation_return_value(invocation, nullptr);
    }
}

void krunnerCall(SearchProvider& provider, const gchar* method, GVariant* parameters,
                 GDBusMethodInvocation* invocation) {
    const std::string name = method;
    if (name == "Actions") {
        // An array without elements cannot tell its type, so the element type is named explicitly.
        g_dbus_method_invocation_return_value(
            invocation, g_variant_new("(@a(sss))", g_variant_new_array(G_VARIANT_TYPE("(sss)"), nullptr, 0)));
    } else if (name == "Match") {
        const gchar* query = nullptr;
        g_variant_get_child(parameters, 0, "&s", &query);
        // KRunner sends the typed text whole, while the provider takes separate words as GNOME
        // sends them, so it is split first.
        const std::vector<std::string> ids = provider.results(DBusSearchProvider::terms(query));
        GVariantBuilder matches;
        g_variant_builder_init(&matches, G_VARIANT_TYPE("a(sssida{sv})"));
        double relevance = 1.0;
        for (const SearchProvider::Meta& meta : provider.metas(ids)) {
            GVariantBuilder properties;
            g_variant_builder_init(&properties, G_VARIANT_TYPE("a{sv}"));
            g_variant_builder_add(&properties, "{sv}", "subtext", g_variant_new_string(meta.description.c_str()));
            // Adding the match ends `properties`, which is why each round starts a new builder.
            g_variant_builder_add(&matches, "(sssida{sv})", meta.id.c_str(), meta.name.c_str(), kIconName,
                                  kPossibleMatch, relevance, &properties);
            // The first three matches get 1.0, 0.99 and 0.98, so sorting by relevance leaves them
            // as they came.
            relevance -= 0.01;  // keeps the provider's order
        }
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(a(sssida{sv}))", &matches));
    } else if (name == "Run") {
        const gchar* id = nullptr;
        g_variant_get_child(parameters, 0, "&s", &id);
        // The action id is not read: Actions offers none, so a run is simply an activation.
        provider.activate(id);
        g_dbus_method_invocation_return_value(invocation, nullptr);
    }
}

// Answers while the program is not yet made, or already gone.
class NoResults final : public SearchProvider {
public:
    // Empty lists still pass through the handlers, so the desktop gets a regular reply with
    // nothing in it and need not wait for a time-out.
    std::vector<std::string> results(const std::vector<std::string>&) override { return {}; }
    std::vector<std::string> subresults(const std::vector<std::string>&, const std::vector<std::string>&) override {
        return {};
    }
    std::vector<Meta> metas(const std::vector<std::string>&) const override { return {}; }
    bool activate(const std::string&) override { return false; }
    void launchSearch(const std::vector<std::string>&) override {}
};

}  // namespace

SearchProvider& DBusSearchProvider::provider() const {
    // One shared object that lives until the program ends, so the returned reference holds and
    // callers need no null check.
    static NoResults none;
    return provider_ ? *provider_ : none;
}

std::vector<std::string> DBusSearchProvider::terms(const std::string& query) {
    std::vector<std::string> out;
    std::size_t at = 0;
    // Skips to the next word, so runs of blanks give no empty terms, and a blank query gives none
    // at all. In "  plan  trip " the words are found at 2 and 8, and the search from 12 ends the
    // loop.
    while ((at = query.find_first_not_of(" \t\r\n", at)) != std::string::npos) {
        const std::size_t end = query.find_first_of(" \t\r\n", at);
        // For a last word with no blank after it `end` is npos: substr then takes the rest of the
        // text, and the next search from npos finds nothing.
        out.push_back(query.substr(at, end - at));
        at = end;
    }
    return out;
}

DBusSearchProvider::DBusSearchProvider(GDBusConnection* connection)
    : connection_(GObjectHandle<GDBusConnection>::retain(connection)) {
    // Without a connection or a parsed description nothing is registered, and the destructor finds
    // an empty list.
    if (!connection_ || !interfaces()) return;
    // The handler is a template argument, so both tables share the code of methodCall and differ
    // only in the function it is made for.
    static const GDBusInterfaceVTable gnome{&DBusSearchProvider::methodCall<gnomeCall>, nullptr, nullptr, {}};
    static const GDBusInterfaceVTable krunner{&DBusSearchProvider::methodCall<krunnerCall>, nullptr, nullptr, {}};
    const struct {
        const char* path;
        const GDBusInterfaceVTable& table;
        int interface;
    } objects[] = {{kGnomePath, gnome, 0}, {kKRunnerPath, krunner, 1}};
    for (const auto& object : objects) {
        // The raw `this` goes along as user data for later calls, so the registration must not
        // outlive the object.
        const guint id =
            dbusObject::registered(connection_.get(), object.path, interfaces()->interfaces[object.interface],
                                   object.table, this, "the desktop's search");
        // 0 means the registration failed and was already reported; the other object is still
        // tried, so one search can work without the other.
        if (id) registrations_.push_back(id);
    }
}

DBusSearchProvider::~DBusSearchProvider() {
    // Stops further calls from being dispatched to an object that is going away.
    for (const guint id : registrations_) g_dbus_connection_unregister_object(connection_.get(), id);
}

}  // namespace talvor
