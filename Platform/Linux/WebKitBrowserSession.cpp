/*
 * Runs a sign-in page in a window of its own and waits, as a coroutine, for one outcome. The
 * handlers watch for a navigation to the callback scheme and for the window's destruction;
 * whichever reaches finish first completes the shared event, and finish also takes the window
 * down. The coroutine's frame holds the session while it waits; the handlers hold it weakly, since
 * the session owns their connections and a strong hold would be a cycle.
 */
#include "Platform/Linux/WebKitBrowserSession.h"

#include <cstring>
#include <memory>

#include "Morvane/Runtime/OneShotEvent.h"
#include "Platform/Linux/SignalConnection.h"

namespace talvor {

namespace {

// One session's window and how it ended.
struct Session {
    morvane::OneShotEvent<BrowserSession::Outcome> done;
    std::string scheme;
    GtkWidget* window = nullptr;
    SignalConnection policy;
    SignalConnection destroyed;

    void finish(BrowserSession::Outcome outcome) {
        // The first outcome wins: a later one, such as a posted callback that runs after the user
        // closed the window, stops here.
        if (!done.complete(std::move(outcome))) return;
        policy.disconnect();
        destroyed.disconnect();
        // The destroy handler is disconnected by now and the pointer cleared first, so this
        // destruction does not come back as a cancellation.
        if (GtkWidget* open = std::exchange(window, nullptr)) gtk_widget_destroy(open);
    }
};

bool hasScheme(const char* uri, const std::string& scheme) {
    const gchar* colon = uri ? std::strchr(uri, ':') : nullptr;
    // Comparing the length makes the whole scheme match, in any letter case: for "abc", "ABC:x"
    // passes, while "abcd:x" has its colon at 4 instead of 3 and fails.
    return colon && static_cast<std::size_t>(colon - uri) == scheme.size() &&
           g_ascii_strncasecmp(uri, scheme.c_str(), scheme.size()) == 0;
}

}  // namespace

morvane::Task<BrowserSession::Outcome> WebKitBrowserSession::authenticate(std::string url, std::string scheme) {
    auto session = std::make_shared<Session>();
    session->scheme = std::move(scheme);
    WebKitWebView* related = mainView_();
    GtkWidget* view = related ? webkit_web_view_new_with_related_view(related) : nullptr;
    // Without a main view there is no website data to share, so no window is opened.
    if (!view) co_return Outcome{Outcome::Kind::cannotStart, "", ""};
    session->window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWindow* window = GTK_WINDOW(session->window);
    if (GtkWindow* parent = parent_ ? parent_() : nullptr) {
        gtk_window_set_transient_for(window, parent);
        // When the parent goes, this window is destroyed too, and the session ends as cancelled
        // rather than waiting on.
        gtk_window_set_destroy_with_parent(window, TRUE);
    }
    gtk_window_set_default_size(window, 480, 640);
    gtk_container_add(GTK_CONTAINER(window), view);
    session->policy =
        SignalConnection::connect<gboolean(WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType)>(
            view, "decide-policy",
            [weak = std::weak_ptr(session)](WebKitWebView*, WebKitPolicyDecision* decision,
                                            WebKitPolicyDecisionType type) -> gboolean {
                // A response decision is not a navigation decision, so the cast below would not
                // fit it; FALSE leaves it to WebKit.
                if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
                auto* action = webkit_navigation_policy_decision_get_navigation_action(
                    WEBKIT_NAVIGATION_POLICY_DECISION(decision));
                WebKitURIRequest* request = webkit_navigation_action_get_request(action);
                const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
                auto held = weak.lock();
                if (!held || !hasScheme(uri, held->scheme)) return FALSE;
                webkit_policy_decision_ignore(decision);
                // After the signal: the window goes with the view that is deciding.
                std::string callback(uri);
                morvane::MainLoop::current().post([held, callback] {
                    held->finish({Outcome::Kind::callback, callback, ""});
                });
                return TRUE;
            });
    session->destroyed = SignalConnection::connect<void(GtkWidget*)>(
        session->window, "destroy", [weak = std::weak_ptr(session)](GtkWidget*) {
            if (auto held = weak.lock()) {
                // GTK is already destroying the window: with the pointer cleared, finish does not
                // destroy it again.
                held->window = nullptr;
                held->finish({Outcome::Kind::cancelled, "", ""});
            }
        });
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), url.c_str());
    gtk_widget_show_all(session->window);
    const morvane::OneShotEvent<Outcome> done = session->done;
    co_return co_await done;
}

}  // namespace talvor
