/*
 * Owns the web view that shows the planner's site and tracks whether its page is loading, ready or
 * offline. Starting builds the view once, connects its handlers and loads the site; load events
 * and a timeout then drive the state, with one try from the cache before giving up. Messages from
 * the page reach the bridge only while the window shows the site's origin. Calls into the page
 * check the load state first, and some wait for a usable snapshot too. A wake lock taken for the
 * page is released when that page is replaced.
 */
#include "App/Web/WebController.h"

#include <utility>

#include "App/Web/PageDestinations.h"
#include "App/Web/PageNotifications.h"
#include "Morvane/Runtime/OneShotEvent.h"
#include "Morvane/Runtime/Sleep.h"
#include "Platform/ShortQuote.h"

namespace talvor {

namespace {

using Duration = morvane::MainLoop::Duration;

// A pause that a cancelled task still waits out, so that a wait in one never spins.
morvane::Task<void> pause(Duration delay) {
    // If the sleep ends early, the full delay is waited again on a plain loop timer, which the
    // task's cancellation does not cut short.
    if (co_await morvane::sleep(delay)) co_return;
    morvane::OneShotEvent<void> done;
    morvane::MainLoop::current().after(delay, [done] { done.complete(); });
    co_await done;
}

}  // namespace

WebController::WebController(Dependencies dependencies)
    : deps_(std::move(dependencies)), bridge_(deps_.defaults, chrome, snapshot, [this] {
          // The bridge gets a copy of the features in which the wake lock is handled by this
          // controller, so it can be released along with the page.
          PageBridge::Features features = deps_.features;
          features.setWakeLock = [this](bool on) { setWakeLock(on); };
          return features;
      }()) {}

WebController::~WebController() {
    // The timeout captures `this` and must not fire after destruction.
    disarmTimeout();
    releaseWakeLock();
}

morvane::Task<void> WebController::start() {
    // The first call starts the build and later calls wait on the same task, so one view is made
    // however many callers arrive meanwhile.
    if (!starting_) starting_ = morvane::spawn(build());
    morvane::TaskHandle<void> starting = *starting_;
    co_await starting;
}

morvane::Task<void> WebController::build() {
    // The permission is read before the view exists because its text goes into a script handed
    // over at creation.
    const NotificationStatus status = co_await deps_.notificationStatus();
    ViewSetup setup{kApplicationName,
                    {"window.__plannerNotificationPermission = '" + PageNotifications::permissionText(status) + "';"}};
    if (deps_.bridgeScript) setup.userScripts.push_back(*deps_.bridgeScript);
    view_ = deps_.makeView(std::move(setup));
    view_->setMessageHandler("planner", [this](WebView::Message message) { return received(std::move(message)); });
    view_->setLoadObserver(
        [this](WebView::LoadEvent event, const WebView::LoadFailure& failure) { onLoadEvent(event, failure); });
    view_->setNavigationPolicy(
        [this](const WebView::NavigationAction& action) {
            return decided(NavigationPolicy::decide(
                NavigationPolicy::Action{action.url, action.target, false, action.asDownload}, deps_.siteURL()));
        },
        [this](const WebView::NavigationResponse& response) {
            return decided(NavigationPolicy::decide(response, deps_.siteURL()));
        });
    // Loading comes last, so that the handlers set above see its first events and messages.
    load();
}

// Not a coroutine: the main frame's address is read as the message arrives, before anything
// else can move the window. A refused message's long text is never read.
WebView::Reply WebController::received(WebView::Message message) {
    const std::optional<std::string> shown = view_ ? view_->currentURL() : std::nullopt;
    if (shown && showsSite(*shown)) return whileSiteStays(bridge_.reply(std::move(message)));
    // One refusal is logged per committed page. The flag is cleared at the next commit, so a page
    // that keeps posting does not fill the log.
    if (!std::exchange(refusalLogged_, true))
        deps_.log("refused the messages of " + shortQuote(shown.value_or("no page")) +
                  ": the window does not show the planner's site");
    return WebView::Result::failure(kRefusedMessage);
}

// A reply the view may give again holds only while the site that the page was checked against
// stays the site: once the site changes, the page shown is refused until the new one loads.
WebView::Reply WebController::whileSiteStays(WebView::Reply reply) {
    auto* now = std::get_if<WebView::Result>(&reply);
    // Only an immediate result that carries `repeats` is wrapped; other replies pass through
    // unchanged. `lastSiteCheck_` is set by then, since `showsSite` ran just before.
    if (now && now->repeats)
        now->repeats = [this, site = lastSiteCheck_->site, bridge = std::move(now->repeats)] {
            return deps_.siteURL() == site && bridge();
        };
    return reply;
}

bool WebController::showsSite(const std::string& shown) {
    std::string site = deps_.siteURL();
    // The origin comparison is redone only when the shown address or the site's changed, as this
    // runs for every message.
    if (!lastSiteCheck_ || lastSiteCheck_->shown != shown || lastSiteCheck_->site != site) {
        const bool same = NavigationPolicy::isSameOrigin(shown, site);
        lastSiteCheck_ = SiteCheck{shown, std::move(site), same};
    }
    return lastSiteCheck_->same;
}

WebView::PolicyDecision WebController::decided(const NavigationPolicy::Outcome& outcome) {
    if (outcome.openExternally && deps_.openExternally) deps_.openExternally(*outcome.openExternally);
    if (outcome.refused)
        deps_.log("refused to move the window to " + shortQuote(*outcome.refused) +
                  ": another site, not asked for by the user");
    return outcome.decision;
}

void WebController::load() {
    if (!view_) return;
    // A fresh load regains its one try from the cache, and the state goes back to its default
    // until an event or the timeout settles it.
    usedCacheFallback_ = false;
    state.set(LoadState{});
    releaseWakeLock();
    request(WebView::CachePolicy::protocolDefault);
}

void WebController::reload() {
    if (!view_) return;
    // The failed page is not worth reloading: the site is asked for again.
    if (state.get().kind == LoadState::Kind::offline)
        load();
    else
        view_->reload();
}

void WebController::request(WebView::CachePolicy policy) {
    // At most one timeout is armed, so a second request does not inherit the time left from the
    // first.
    disarmTimeout();
    timeout_ = morvane::MainLoop::current().after(deps_.loadTimeout, [this] {
        // The timer has fired, so its id is forgotten before `loadFailed` would try to cancel it.
        timeout_.reset();
        // Reported as a network failure, so a timeout also leads to the cache. That request arms a
        // timeout of its own: a load whose two requests both hang goes offline after about twice
        // `loadTimeout`.
        loadFailed({WebView::LoadFailure::Domain::network, false, "The request timed out."});
    });
    view_->load(deps_.siteURL(), policy);
}

void WebController::disarmTimeout() {
    if (timeout_) morvane::MainLoop::current().cancel(*timeout_);
    timeout_.reset();
}

void WebController::onLoadEvent(WebView::LoadEvent event, const WebView::LoadFailure& failure) {
    using Event = WebView::LoadEvent;
    switch (event) {
        case Event::started:
            break;
        case Event::committed:
            // A commit means a new document. The previous page's wake lock and whatever `pageGone`
            // clears must not outlive it.
            refusalLogged_ = false;
            releaseWakeLock();
            if (deps_.features.pageGone) deps_.features.pageGone();
            break;
        case Event::finished:
            disarmTimeout();
            state.set(LoadState{LoadState::Kind::ready, ""});
            break;
        case Event::failed:
            // Once the state has left loading, a failure after the commit leaves it alone, so a
            // page already ready stays ready.
            if (failure.afterCommit && state.get().kind != LoadState::Kind::loading) break;
            loadFailed(failure);
            break;
        // The page died with its process, so the site is loaded afresh; `load` also releases the
        // wake lock.
        case Event::processEnded:
            if (deps_.features.pageGone) deps_.features.pageGone();
            load();
            break;
    }
}

void WebController::loadFailed(const WebView::LoadFailure& failure) {
    using Domain = WebView::LoadFailure::Domain;
    // A cancelled load changes neither the state nor the timeout, which keeps running for whatever
    // load is under way.
    if (failure.domain == Domain::cancelled) return;
    disarmTimeout();
    // Only a network failure, and only the first since `load`, tries the cache. A second one, or
    // one of another kind, makes the state offline with its description.
    if (!usedCacheFallback_ && failure.domain == Domain::network) {
        usedCacheFallback_ = true;
        // After the failed load has reported all it will.
        morvane::MainLoop::current().post([this] {
            if (view_) request(WebView::CachePolicy::cacheOnly);
        });
        return;
    }
    state.set(LoadState{LoadState::Kind::offline, failure.description});
}

bool WebController::usable() const {
    const auto& held = snapshot.get();
    // A loaded page is not enough: its snapshot must also show a signed-in user and be neither
    // locked nor booting.
    return state.get().kind == LoadState::Kind::ready && held && held->signedIn && !held->locked && !held->booting;
}

std::optional<PlannerSnapshot> WebController::readySnapshot() const {
    if (!usable()) return std::nullopt;
    return snapshot.get();
}

bool WebController::offline() const {
    return state.get().kind == LoadState::Kind::offline;
}

morvane::Task<bool> WebController::waitUntilReady(double seconds, WhileOffline whileOffline) {
    if (!view_) co_await start();
    auto& loop = morvane::MainLoop::current();
    // Computed after `start` has ended, so building the view does not use up the caller's time.
    // 2.5 seconds become 2500 ms.
    const Duration deadline = loop.now() + Duration(static_cast<std::int64_t>(seconds * 1000));
    while (loop.now() < deadline) {
        if (usable()) co_return true;
        if (whileOffline == WhileOffline::giveUp && offline()) co_return false;
        co_await pause(Duration(200));
    }
    // A last look covers a page that became usable during the final pause. With zero seconds this
    // is the whole check.
    co_return usable();
}

bool WebController::callable(Needs needs) const {
    // `anyPage` needs just a view, whatever has loaded in it; `readyPage` also needs a finished
    // load.
    return view_ && (needs == Needs::anyPage || state.get().kind == LoadState::Kind::ready);
}

bool WebController::callIfReady(const std::string& script) {
    if (!callable(Needs::readyPage)) return false;
    view_->evaluate(script);
    return true;
}

morvane::Task<bool> WebController::callWhenReady(std::string script) {
    // The wait's result is ignored on purpose of the weaker check that follows: after a timeout
    // the script still runs on a loaded page, even one that is signed out or locked.
    co_await waitUntilReady(kReadyWaitSeconds);
    co_return callIfReady(script);
}

morvane::Task<std::optional<WebView::Result>> WebController::askIfReady(std::string body, morvane::JSONObject arguments,
                                                                        Needs needs) {
    // An empty optional means the page was not asked, which differs from a result that carries an
    // error.
    if (!callable(needs)) co_return std::nullopt;
    co_return co_await view_->call(std::move(body), std::move(arguments));
}

morvane::Task<std::optional<WebView::Result>> WebController::askWhenReady(std::string body,
                                                                          morvane::JSONObject arguments, Needs needs) {
    co_await waitUntilReady(kReadyWaitSeconds);
    co_return co_await askIfReady(std::move(body), std::move(arguments), needs);
}

void WebController::openAssignment(const std::string& assignmentId) {
    // The task is spawned and not awaited, so the caller learns nothing of whether the page opened
    // the assignment.
    morvane::spawn(callWhenReady(PageDestinations::assignment(assignmentId)));
}

morvane::Task<void> WebController::refreshNotificationPermission() {
    if (!view_) co_return;
    const NotificationStatus status = co_await deps_.notificationStatus();
    const std::string text = PageNotifications::permissionText(status);
    // The script does nothing on a page that lacks the function. The text is one of three fixed
    // words, so it needs no escaping inside the quotes.
    co_await view_->call(
        "return window.__plannerSetNotificationPermission && "
        "window.__plannerSetNotificationPermission('" +
            text + "');",
        {});
}

morvane::Task<void> WebController::flushBeforeQuit() {
    if (!view_ || state.get().kind != LoadState::Kind::ready) co_return;
    co_await view_->call("typeof syncFlushIfPending === 'function' && syncFlushIfPending(); return true;", {});
    // Up to 30 queries with 100 ms after each bound the pauses to 3 seconds, plus the time the
    // calls take.
    for (int query = 0; query < 30; ++query) {
        WebView::Result answer = co_await view_->call(
            "return typeof _currentUser !== 'undefined' && _currentUser && typeof hasPendingSync === 'function' && "
            "hasPendingSync(_currentUser.uid);",
            {});
        // Anything but a plain true ends the wait: an error, no value, a signed-out user or
        // nothing pending.
        if (answer.error || !answer.value || answer.value->boolValue() != true) co_return;
        co_await pause(Duration(100));
    }
}

void WebController::setWakeLock(bool on) {
    if (on) {
        // Zero means no assertion is held. Asking again while one is held takes no second, so a
        // single release is enough.
        if (wakeAssertion_ == 0 && deps_.inhibit) wakeAssertion_ = deps_.inhibit();
    } else {
        releaseWakeLock();
    }
}

void WebController::releaseWakeLock() {
    // Callers release without checking first, so a repeated call must do nothing.
    if (wakeAssertion_ == 0) return;
    if (deps_.uninhibit) deps_.uninhibit(wakeAssertion_);
    wakeAssertion_ = 0;
}

}  // namespace talvor
