#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "App/Services/PlannerSnapshot.h"
#include "App/Web/Chrome.h"
#include "App/Web/NavigationPolicy.h"
#include "App/Web/Observed.h"
#include "App/Web/PageBridge.h"
#include "Morvane/Runtime/MainLoop.h"
#include "Morvane/Runtime/Task.h"
#include "Platform/Defaults.h"
#include "Platform/Log.h"
#include "Platform/Notifications.h"
#include "Platform/WebView.h"

namespace talvor {

// The main page's load state; `offline` carries the reason the offline screen shows.
struct LoadState {
    enum class Kind { offline, loading, ready } kind = Kind::loading;
    std::string reason;
    friend bool operator==(const LoadState&, const LoadState&) = default;
};

// The one web host: builds the web view once, loads the planner's site, rides out a failed
// load (one retry from the web cache, then offline), reloads after the page's process ended,
// and answers the page's "planner" messages through the bridge, only while the main frame shows
// a page of the site's origin. Main loop only.
class WebController {
public:
    using NotificationStatus = Notifications::Authorization;

    // What the view is built with: the user-agent suffix and the document-start scripts of the
    // main frame, in order.
    struct ViewSetup {
        std::string applicationName;
        std::vector<std::string> userScripts;
    };

    struct Dependencies {
        const Defaults& defaults;
        std::function<std::unique_ptr<WebView>(ViewSetup setup)> makeView;
        std::function<morvane::Task<NotificationStatus>()> notificationStatus;
        // Read at each load.
        std::function<std::string()> siteURL;
        // The page's bridge script, when the program ships one.
        std::optional<std::string> bridgeScript;
        // Holds the display awake; gives the hold's cookie, 0 when refused.
        std::function<std::uint32_t()> inhibit;
        std::function<void(std::uint32_t cookie)> uninhibit;
        PageBridge::Features features;
        // A load that has not finished by then fails as a network time-out.
        morvane::MainLoop::Duration loadTimeout{60'000};
        // Hands an address to the user's default application for it (browser, mail, telephone).
        std::function<void(const std::string& url)> openExternally;
        // Where the host reports the pages it refused.
        Log log = [](const std::string&) {};
    };

    static constexpr const char* kApplicationName = "Version/17.0 Safari/605.1.15 TalvorPlannerMac/1.0";
    // The error a message gets while the window shows a page of another origin.
    static constexpr const char* kRefusedMessage = "Not the planner's site";

    explicit WebController(Dependencies dependencies);
    ~WebController();

    Observed<Chrome> chrome;
    Observed<LoadState> state;
    Observed<std::optional<PlannerSnapshot>> snapshot;

    // The address each load asks for, read anew.
    [[nodiscard]] std::string siteURL() const { return deps_.siteURL(); }
    // Absent until `start()` built it.
    [[nodiscard]] WebView* webView() const { return view_.get(); }

    // Builds the view and loads the site, once; every caller returns after that one start.
    morvane::Task<void> start();
    // Loads the site again; nothing before `start()`.
    void load();
    // The user's reload: the shown page again, or, offline, the site asked for anew; nothing
    // before `start()`.
    void reload();

    // How long a call made for the user waits for the page to be usable.
    static constexpr double kReadyWaitSeconds = 20;

    // What a wait does while the page is offline: keep waiting across the offline screen's own
    // reloads, or give up at once (for the intents, which say so to the student).
    enum class WhileOffline { keepWaiting, giveUp };
    // True once the page is ready with a signed-in, unlocked, booted planner; false when
    // `seconds` pass first (a start, when needed, does not count), or, giving up, as soon as the
    // page is offline.
    morvane::Task<bool> waitUntilReady(double seconds, WhileOffline whileOffline = WhileOffline::keepWaiting);
    // Whether the page failed to load and the offline screen shows.
    [[nodiscard]] bool offline() const;
    // The one door to the page for a script whose answer nobody reads: runs it now if the page
    // is ready (signed in or not), else drops it, neither queued nor retried. Whether it ran.
    bool callIfReady(const std::string& script);
    // Waits up to kReadyWaitSeconds for a usable page, then calls as callIfReady does.
    morvane::Task<bool> callWhenReady(std::string script);
    // What a call that reads its answer needs of the page: the page ready (signed in or not), or
    // only a built view, whatever it shows (for calls that answer for the page's state themselves).
    enum class Needs { readyPage, anyPage };
    // Whether a call with these needs would run now.
    [[nodiscard]] bool callable(Needs needs) const;
    // The one door to the page for a call whose answer is read: runs `body` with `arguments` as
    // WebView::call does, now, if the page is as `needs` asks, and gives its answer; none, without
    // calling, if not.
    morvane::Task<std::optional<WebView::Result>> askIfReady(std::string body, morvane::JSONObject arguments,
                                                             Needs needs = Needs::readyPage);
    // Waits up to kReadyWaitSeconds for a usable page, then asks as askIfReady does.
    morvane::Task<std::optional<WebView::Result>> askWhenReady(std::string body, morvane::JSONObject arguments,
                                                               Needs needs = Needs::readyPage);
    // Opens the assignment's page once the page is usable (as callWhenReady), on a task of its own.
    void openAssignment(const std::string& assignmentId);
    // The snapshot while the page is usable (ready, signed in, unlocked, booted), else none.
    [[nodiscard]] std::optional<PlannerSnapshot> readySnapshot() const;
    morvane::Task<void> refreshNotificationPermission();
    // Lets a ready page upload its pending changes: at most 30 queries, 100 ms apart.
    morvane::Task<void> flushBeforeQuit();
    void setWakeLock(bool on);

    [[nodiscard]] PageBridge& bridge() { return bridge_; }

private:
    morvane::Task<void> build();
    void request(WebView::CachePolicy policy);
    WebView::PolicyDecision decided(const NavigationPolicy::Outcome& outcome);
    void onLoadEvent(WebView::LoadEvent event, const WebView::LoadFailure& failure);
    void loadFailed(const WebView::LoadFailure& failure);
    WebView::Reply received(WebView::Message message);
    WebView::Reply whileSiteStays(WebView::Reply reply);
    [[nodiscard]] bool showsSite(const std::string& shown);
    void releaseWakeLock();
    void disarmTimeout();
    [[nodiscard]] bool usable() const;

    Dependencies deps_;
    PageBridge bridge_;
    std::unique_ptr<WebView> view_;
    std::uint32_t wakeAssertion_ = 0;
    bool usedCacheFallback_ = false;
    // The page shown now had a message refused, which the log has said.
    bool refusalLogged_ = false;
    // The last address a message came from, the site it was checked against and the answer: the
    // page posts message after message from one address, and reading both addresses each time
    // costs more than answering an unchanged snapshot.
    struct SiteCheck {
        std::string shown, site;
        bool same = false;
    };
    std::optional<SiteCheck> lastSiteCheck_;
    std::optional<morvane::TaskHandle<void>> starting_;
    std::optional<morvane::TimerId> timeout_;
};

}  // namespace talvor
