#include "App/AppDelegate.h"

#include "Morvane/JSON/ASCII.h"

namespace talvor {

namespace {

constexpr std::string_view kScheme = "talvorplanner:";

// Whether the text is an absolute URI of the program's scheme, as RFC 3986 spells one: only its characters, each "%" with two hexadecimal digits.
bool isWellFormed(std::string_view url) {
    if (!url.starts_with(kScheme)) return false;
    constexpr std::string_view kAllowed = "-._~!$&'()*+,;=:@/?#[]";
    for (std::size_t i = kScheme.size(); i < url.size(); ++i) {
        const char c = url[i];
        if (c == '%') {
            if (i + 2 >= url.size() || morvane::ascii::hexValue(url[i + 1]) < 0 ||
                morvane::ascii::hexValue(url[i + 2]) < 0)
                return false;
            i += 2;
        } else if (!morvane::ascii::isAlphanumeric(c) && kAllowed.find(c) == std::string_view::npos) {
            return false;
        }
    }
    return true;
}

// The path of a "file:" URL as the desktop hands it over ("file:///a%20b" -> "/a b"), or none.
std::optional<std::string> filePath(std::string_view url) {
    constexpr std::string_view kFileScheme = "file://";
    if (!url.starts_with(kFileScheme)) return std::nullopt;
    const std::string_view encoded = url.substr(kFileScheme.size());
    if (!encoded.starts_with('/')) return std::nullopt;  // a remote host
    std::string path;
    for (std::size_t i = 0; i < encoded.size(); ++i) {
        if (encoded[i] != '%') {
            path += encoded[i];
            continue;
        }
        if (i + 2 >= encoded.size() || morvane::ascii::hexValue(encoded[i + 1]) < 0 ||
            morvane::ascii::hexValue(encoded[i + 2]) < 0) {
            return std::nullopt;
        }
        const char byte =
            static_cast<char>(morvane::ascii::hexValue(encoded[i + 1]) * 16 + morvane::ascii::hexValue(encoded[i + 2]));
        if (byte == '\0') return std::nullopt;
        path += byte;
        i += 2;
    }
    return path;
}

}  // namespace

AppDelegate::AppDelegate(Services services, DesktopSetup::Places desktop, Features features)
    : services_(std::move(services)), desktop_(std::move(desktop)), inbound_(inboundHooks(std::move(features))) {}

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
        .closeMainWindow = [this] { closeMainWindow(); },
        .isActive = [this] { return services_.windows.isActive(); },
        .launchedForLink = launchedForLink_,
        .processTicks = orLog(std::move(features.processTicks), "tick inbox"),
        .addUndo = orLog(std::move(features.addUndo), "tick undo"),
        .timerToggle = orLog(std::move(features.timerToggle), "timer toggle"),
        .timerStart = orLog(std::move(features.timerStart), "timer start"),
        .runningLate = orLog(std::move(features.runningLate), "running late"),
        .quickAdd = orLog(std::move(features.quickAdd), "quick add"),
        .inbox = std::move(features.inbox),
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

void AppDelegate::didFinishLaunching(bool defaultLaunch) {
    launchedForLink_ = !defaultLaunch;
    services_.windows.showMainWindow();
    morvane::spawn(services_.web.start());
    morvane::spawn(DesktopSetup::run(desktop_, services_.files, services_.processes, services_.log));
}

void AppDelegate::open(const std::vector<std::string>& urls) {
    for (const std::string& url : urls) {
        if (url.starts_with(kScheme)) {
            services_.log(isWellFormed(url) ? "open " + url : "ignored a malformed URL: " + url);
        } else if (url.starts_with("file:")) {
            const std::optional<std::string> path = filePath(url);
            if (!path) {
                services_.log("ignored a malformed URL: " + url);
            } else {
                services_.log(services_.files.isReadable(*path) ? "open file " + *path
                                                                : "ignored a file that cannot be read: " + *path);
            }
        } else {
            services_.log("ignored " + url + ": neither a talvorplanner: URL nor a file");
        }
    }
    inbound_.open(urls);
}

void AppDelegate::didBecomeActive() {
    morvane::spawn(services_.web.refreshNotificationPermission());
}

void AppDelegate::reopen() {
    showMainWindow();
}

}  // namespace talvor
