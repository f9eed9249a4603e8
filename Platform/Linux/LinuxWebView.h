#pragma once

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <webkit2/webkit2.h>

#include "Platform/Linux/GObjectHandle.h"
#include "Platform/Linux/SignalConnection.h"
#include "Platform/RepeatedReply.h"
#include "Platform/WebView.h"

namespace talvor {

// The web view as a WebKitGTK view, not yet in any window: `widget` is what a window holds.
// Script calls run in the page's own script world. Message handlers live in a script world of
// the program's own, which the page's main frame reaches through the relay pair: the page's
// side among `userScripts` (the installed bridge.js) and the program's side, `relayScript`
// (bridge-relay.js). WebKitGTK does not tell which frame posted a message; no embedded frame
// gets either script, so only the main frame can post. Main loop only.
class LinuxWebView final : public WebView {
public:
    struct Setup {
        // Appended, after a space, to WebKitGTK's own user agent.
        std::string applicationName;
        // In the page's world, at document start, in the main frame only, in order.
        std::vector<std::string> userScripts;
        std::string relayScript;
    };
    static constexpr const char* kRelayWorld = "talvor-bridge";
    static constexpr std::size_t kNavigationsKept = 16;

    // First thing in main, before any thread starts (it sets the environment): on an X display
    // that no compositor owns, where each view is drawn without accelerated compositing, WebKit
    // is told so before its first view, which spares it probing OpenGL (130 ms before the page
    // can be asked for, and again in the web process). A compositor that comes later leaves it
    // so until the program starts again; the web process and the programs started from this
    // one inherit it.
    static void leaveCompositingOutWithoutCompositor();

    // Every web view of the program is made here. WebKit's monitor of the system's memory would
    // wake every 1 to 5 s for the program's life, reading /proc/meminfo a byte at a time so that
    // the web processes drop their caches when the system runs short: the planner's one page
    // keeps too little for that to be worth a wake while the program sits in the top bar. WebKit
    // reads its switch once, as it makes its first web context; the switch is set only then, so
    // the programs started from this one (a browser over WebKitGTK among them) keep theirs.
    static WebKitWebView* newView(WebKitUserContentManager* content);

    explicit LinuxWebView(const Setup& setup);
    ~LinuxWebView() override;

    [[nodiscard]] GtkWidget* widget() const { return GTK_WIDGET(view_.get()); }

    void load(const std::string& url, CachePolicy policy = CachePolicy::protocolDefault) override;
    void setLoadObserver(LoadObserver observer) override;
    void reload() override;
    std::optional<std::string> currentURL() const override;
    void evaluate(const std::string& script) override;
    morvane::Task<Result> call(std::string body, morvane::JSONObject arguments) override;
    void setMessageHandler(const std::string& name, MessageHandler handler) override;
    void setNavigationPolicy(ActionPolicy action, ResponsePolicy response) override;

private:
    // A reply given in the turn that brought its message.
    void replyNow(const Result& result, WebKitScriptMessageReply* reply, JSCContext* context);
    void received(const std::string& name, const MessageHandler& handler, JSCValue* message,
                  WebKitScriptMessageReply* reply);

    GObjectHandle<WebKitUserContentManager> content_;
    GObjectHandle<WebKitWebView> view_;
    LoadObserver loadObserver_;
    SignalConnection loadChanged_;
    SignalConnection loadFailed_;
    SignalConnection processEnded_;
    SignalConnection decidePolicy_;
    SignalConnection compositedChanged_;
    SignalConnection heldDraw_;
    SignalConnection firstCommit_;
    SignalConnection pageChanged_;
    SignalConnection processChanged_;
    SignalConnection threadsOrdinary_;
    bool drawn_ = false;
    bool failedSinceStart_ = false;
    // A load asked for through `load` has not committed yet.
    bool loadAsked_ = false;
    std::map<std::string, SignalConnection> messageHandlers_;
    RepeatedReply repeatedReply_;
    // The script value of the short reply given last (in bytes of its text).
    static constexpr std::size_t kShortReply = 64;
    struct {
        std::string text;
        GObjectHandle<JSCValue> value;
    } shortReply_;
    // The addresses of the latest navigations, each with whether the user asked for it: WebKitGTK
    // tells that at the navigation, the policy needs it at the response.
    std::deque<std::pair<std::string, bool>> navigations_;
};

}  // namespace talvor
