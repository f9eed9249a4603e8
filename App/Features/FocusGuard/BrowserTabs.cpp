/*
 * Keeps one entry per connection and answers from them which tab a browser process shows and which
 * browsers are connected. `shield`, `page` and `tabShown` all go through `seen`, so whichever
 * comes first registers the connection, and `gone` drops it together with its tab. One counter
 * ranks connections by first contact, the other by latest tab report.
 */
#include "App/Features/FocusGuard/BrowserTabs.h"

#include <algorithm>

namespace talvor {

BrowserTabs::Host& BrowserTabs::seen(const Caller& caller) {
    auto [host, added] = hosts_.try_emplace(caller.connection);
    // Given only on insertion, so later calls keep the place.
    if (added) host->second.order = ++seenHosts_;
    host->second.caller = caller;
    return host->second;
}

BrowserExtensions::Shield BrowserTabs::shield(const Caller& caller) {
    seen(caller);
    return shield_.siteWatch();
}

std::optional<BrowserExtensions::Page> BrowserTabs::page(const Caller& caller, const std::string& address) {
    seen(caller);
    return shield_.pageFor(address);
}

void BrowserTabs::tabShown(const Caller& caller, const std::string& address, const std::string& title) {
    Host& host = seen(caller);
    host.tab = Tab{address, title};
    host.reported = ++reports_;
}

void BrowserTabs::gone(const std::string& connection) {
    hosts_.erase(connection);
}

std::optional<BrowserTabs::Tab> BrowserTabs::frontTab(std::int64_t browserProcess) const {
    // A browser may have started the host more than once: the latest report counts.
    const Host* latest = nullptr;
    // Of two connections for one process with reports 3 and 7, the second wins; one without a tab
    // yet is passed over.
    for (const auto& [connection, host] : hosts_)
        if (host.caller.browserProcess == browserProcess && host.tab && (!latest || host.reported > latest->reported))
            latest = &host;
    return latest ? latest->tab : std::nullopt;
}

std::vector<std::string> BrowserTabs::connectedBrowsers() const {
    std::vector<const Host*> byOrder;
    for (const auto& [connection, host] : hosts_) byOrder.push_back(&host);
    std::sort(byOrder.begin(), byOrder.end(), [](const Host* a, const Host* b) { return a->order < b->order; });
    std::vector<std::string> names;
    // Two connections of one browser give one name, at the place of the earlier.
    for (const Host* host : byOrder)
        if (std::find(names.begin(), names.end(), host->caller.browser) == names.end())
            names.push_back(host->caller.browser);
    return names;
}

}  // namespace talvor
