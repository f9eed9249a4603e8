#include "App/AppDelegate.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <vector>

#include "App/Services/ShellDefaults.h"
#include "Morvane/JSON/Text.h"
#include "Morvane/Runtime/OneShotEvent.h"
#include "Morvane/Runtime/Sleep.h"
#include "Platform/ShortQuote.h"

namespace talvor {

namespace {

constexpr std::string_view kScheme = "talvorplanner:";
// The shortest wait of the loop's clock.
constexpr morvane::MainLoop::Duration kRestAfter{1};
// The longest the rest of a launch waits for the page to load or fail.
constexpr morvane::MainLoop::Duration kRestWait{3000};
// The longest the page waits for the loading screen's first frame: a window the desktop maps
// on another workspace is drawn only once it shows.
constexpr morvane::MainLoop::Duration kFrameWait{1000};

// A talvorplanner: address's route ("add" of "talvorplanner://add?text=…"); none for another address.
std::optional<std::string_view> routeOf(std::string_view address) {
    if (!address.starts_with(kScheme)) return std::nullopt;
    std::string_view route = address.substr(kScheme.size());
    if (route.starts_with("//")) route.remove_prefix(2);
    return route.substr(0, route.find_first_of("/?#"));
}

// A share's address (its route "add") as the log names it: what it holds is the student's text,
// file and link, so only their kinds are named, in the order given, beside the length.
std::string sharedAddress(std::string_view address) {
    constexpr std::string_view kinds[] = {"text", "file", "url", "label"};
    std::string said = std::string(kScheme) + " route add (" + std::to_string(address.size()) + " bytes";
    std::string_view query = address.substr(std::min(address.find('?'), address.size()));
    query = query.substr(0, query.find('#'));
    std::vector<std::string_view> named;
    while (!query.empty()) {
        query.remove_prefix(1);
        const std::string_view option = query.substr(0, query.find('&'));
        query.remove_prefix(option.size());
        const std::string_view kind = option.substr(0, option.find('='));
        if (std::find(std::begin(kinds), std::end(kinds), kind) != std::end(kinds) &&
            std::find(named.begin(), named.end(), kind) == named.end())
            named.push_back(kind);
    }
    for (std::size_t n = 0; n < named.size(); ++n) said.append(n == 0 ? "; " : ", ").append(named[n]);
    return said + ")";
}

// An address handed in, as the log names it: a share's by its route, length and kinds alone;
// another whole when short, else its route and its first 200 characters, so that no line is
// longer than that.
std::string logged(std::string_view address) {
    constexpr std::size_t kLongestLogged = 200;
    const std::optional<std::string_view> route = routeOf(address);
    if (route && morvane::text::toLower(*route) == "add") return sharedAddress(address);
    if (address.size() <= kLongestLogged) return std::string(address);
    std::string said = shortQuote(address, kLongestLogged) + " (" + std::to_string(address.size()) + " bytes";
    if (route) said += ", route " + shortQuote(*route);
    return said + ")";
}

morvane::Task<void> completeAfter(morvane::OneShotEvent<> event, morvane::MainLoop::Duration wait) {
    co_await morvane::sleep(wait);
    event.complete();
}

// Completes once the page has loaded or failed to.
morvane::OneShotEvent<> pageSettled(WebController& web) {
    const morvane::OneShotEvent<> settled;
    auto check = [&web, settled] {
        if (web.state.get().kind != LoadState::Kind::loading) settled.complete();
    };
    check();
    web.state.observe(check);
    return settled;
}

}  // namespace

AppDelegate::AppDelegate(Services services, DesktopSetup::Places desktop, Features features, Launch launch)
    : services_(std::move(services)),
      desktop_(std::move(desktop)),
      launch_(std::move(launch)),
      processTicks_(features.processTicks),
      inbound_(inboundHooks(std::move(features))) {
    const Log& log = services_.log;
    for (auto [step, name] :
         {std::pair{&launch_.takeNotificationResponses, "notification responses"},
          std::pair{&launch_.registerNotificationActions, "notification actions"},
          std::pair{&launch_.showStatusItem, "status item"}, std::pair{&launch_.showDockTile, "dock tile"},
          std::pair{&launch_.prepareWidgetTicks, "widget tick folder"}, std::pair{&launch_.registerHotKeys, "hot keys"},
          std::pair{&launch_.installIdleWatcher, "idle watcher"},
          std::pair{&launch_.installShield, "distraction shield"},
          std::pair{&launch_.registerServices, "services entry"}, std::pair{&launch_.clearOldInbox, "inbox clean-up"},
          std::pair{&launch_.startUpdates, "updater"}, std::pair{&launch_.startClock, "one-second clock"},
          std::pair{&processTicks_, "tick inbox"}}) {
        if (!*step) *step = [log, name = std::string(name)] { log("not yet built: " + name); };
    }
}

bool AppDelegate::isDefaultLaunch(const std::optional<morvane::JSONObject>& userInfo) {
    if (!userInfo) return true;
    const std::optional<morvane::JSONValue> value = (*userInfo)[kDefaultLaunchKey];
    // Only a Boolean false tells of a launch for something to open; anything else is the user's.
    return !(value && value->boolValue() == false);
}

Inbound::Hooks AppDelegate::inboundHooks(Features features) {
    const Log& log = services_.log;
    auto orLog = [&log]<class F>(F feature, std::string name) {
        if (feature) return feature;
        return F([log, name](auto&&...) { log("not yet built: " + name); });
    };
    return Inbound::Hooks{
        .web = services_.web,
        .defaults = services_.defaults,
        .showMainWindow = [this] { showMainWindow(); },
        .isActive = [this] { return services_.windows.isActive(); },
        .launchedForLink = launchedForLink_,
        .routes =
            {
                .processTicks = orLog(std::move(features.processTicks), "tick inbox"),
                .addUndo = orLog(std::move(features.addUndo), "tick undo"),
                .timerToggle = orLog(std::move(features.timerToggle), "timer toggle"),
                .timerStart = orLog(std::move(features.timerStart), "timer start"),
                .runningLate = orLog(std::move(features.runningLate), "running late"),
                .quickAdd = orLog(std::move(features.quickAdd), "quick add"),
                .quickAddKey = orLog(std::move(features.quickAddKey), "quick add"),
                .inbox = std::move(features.inbox),
            },
        .canonical = [](const std::filesystem::path& path) -> std::optional<std::filesystem::path> {
            std::error_code failed;
            auto resolved = std::filesystem::canonical(path, failed);
            if (failed) return std::nullopt;
            return resolved;
        },
    };
}

void AppDelegate::showMainWindow() {
    launchedForLink_ = false;
    services_.windows.showMainWindow();
}

void AppDelegate::closeMainWindow() {
    services_.windows.closeMainWindow();
}

void AppDelegate::didFinishLaunching(const std::optional<morvane::JSONObject>& userInfo) {
    const bool defaultLaunch = isDefaultLaunch(userInfo);
    launchedForLink_ = !defaultLaunch;
    morvane::spawn(launch(defaultLaunch));
}

morvane::Task<void> AppDelegate::launch(bool defaultLaunch) {
    // A launch for a link, a search or an action leaves the window to what it opens: the page
    // loads hidden all the same, for the intents and the search.
    if (defaultLaunch) {
        services_.windows.showMainWindow();
        // The request has WebKit load and probe the graphics drivers, which holds the loop for
        // a quarter of a second: the loading screen is drawn first, not left blank that long.
        co_await mainWindowDrawn();
    }
    co_await services_.web.start();
    if (launch_.pageRequested) launch_.pageRequested();
    // A launch in the background never brings the program forward.
    applyDockPolicy(defaultLaunch);
    launch_.takeNotificationResponses();
    launch_.registerNotificationActions();
    const morvane::OneShotEvent<> settled = pageSettled(services_.web);
    morvane::spawn(completeAfter(settled, kRestWait));
    // The hot keys after a turn of the desktop's own loop, which hands the request on to the
    // view's processes (a timer, which never runs in the turn that set it): a student may press
    // one as soon as the window shows.
    if (!co_await morvane::sleep(kRestAfter)) co_return;
    launch_.registerHotKeys();
    // The rest once the page has loaded or failed, kRestWait at most, and a turn later: the
    // view's processes start beside the program, on as few as two processors, and the rest's
    // work (the windows' icon, the status item, the window watch) would take the processor
    // from them.
    co_await settled;
    if (!co_await morvane::sleep(kRestAfter)) co_return;
    if (launch_.setWindowIcons) launch_.setWindowIcons();
    launch_.showStatusItem();
    launch_.showDockTile();
    launch_.prepareWidgetTicks();
    launch_.installIdleWatcher();
    launch_.installShield();
    launch_.registerServices();
    launch_.clearOldInbox();
    launch_.startUpdates();
    // The desktop's set-up, last: a first launch runs processes.
    morvane::spawn(
        DesktopSetup::run(desktop_, services_.files, services_.processes, services_.log, launch_.iconInstalled));
    launch_.startClock();
    processTicks_();
    if (launch_.returnFreedMemory) launch_.returnFreedMemory();
}

morvane::Task<void> AppDelegate::mainWindowDrawn() {
    const morvane::OneShotEvent<> drawn;
    services_.windows.afterFirstFrame([drawn] { drawn.complete(); });
    morvane::spawn(completeAfter(drawn, kFrameWait));
    co_await drawn;
}

void AppDelegate::applyDockPolicy(bool activate) {
    const bool shown = ShellDefaults::showInDock(services_.defaults, Numbers::nonZero);
    if (!launch_.activation) return;
    launch_.activation->setPolicy(shown ? Activation::Policy::regular : Activation::Policy::accessory);
    if (shown && activate) launch_.activation->activate();
}

void AppDelegate::open(const std::vector<Item>& items) {
    for (const Item& item : items) {
        if (const auto* file = std::get_if<std::filesystem::path>(&item)) {
            const std::string named = logged(file->string());
            services_.log(services_.files.isReadable(*file) ? "open file " + named
                                                            : "ignored a file that cannot be read: " + named);
            continue;
        }
        const std::string& url = std::get<std::string>(item);
        if (url.starts_with(kScheme)) {
            services_.log(Inbound::uriCharacters(url.substr(kScheme.size()))
                              ? "open " + logged(url)
                              : "ignored a malformed URL: " + logged(url));
        } else {
            services_.log("ignored " + logged(url) + ": neither a talvorplanner: URL nor a file");
        }
    }
    inbound_.open(items);
}

void AppDelegate::didBecomeActive() {
    morvane::spawn(services_.web.refreshNotificationPermission());
}

void AppDelegate::reopen() {
    showMainWindow();
}

}  // namespace talvor
