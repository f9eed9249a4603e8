#include "App/Inbound.h"

#include <algorithm>

#include "App/Services/MacSettings.h"
#include "App/Web/JSString.h"
#include "App/Web/PageDestinations.h"
#include "Morvane/JSON/ASCII.h"
#include "Morvane/Logic/WebURL/WebURL.h"
#include "Shared/TextRules.h"

namespace talvor {

namespace {

constexpr std::string_view kScheme = "talvorplanner";

// A URL as RFC 3986 splits it: "scheme:[//authority]path[?query][#fragment]".
struct Parts {
    std::string_view scheme;
    std::optional<std::string_view> host;
    std::string_view path;
    std::optional<std::string_view> query;
};

// The host of an authority as RFC 3986 writes it: [userinfo "@"] host [":" port], the host a
// name or an address in brackets, the port digits only. None when it is not one.
std::optional<std::string_view> hostOf(std::string_view authority) {
    const std::size_t at = authority.find('@');
    if (at != std::string_view::npos) {
        if (authority.substr(0, at).find_first_of("[]") != std::string_view::npos) return std::nullopt;
        authority.remove_prefix(at + 1);
    }
    std::size_t hostEnd = 0;
    if (authority.starts_with('[')) {
        hostEnd = authority.find(']');
        if (hostEnd == std::string_view::npos) return std::nullopt;
        const std::string_view literal = authority.substr(1, hostEnd - 1);
        const bool future = literal.starts_with('v') || literal.starts_with('V');
        if (!future && (literal.find(':') == std::string_view::npos ||
                        literal.find_first_not_of("0123456789abcdefABCDEF:.") != std::string_view::npos))
            return std::nullopt;
        ++hostEnd;
    } else {
        hostEnd = std::min(authority.find(':'), authority.size());
    }
    const std::string_view host = authority.substr(0, hostEnd), port = authority.substr(hostEnd);
    if (host.find('@') != std::string_view::npos ||
        (!host.starts_with('[') && host.find_first_of("[]") != std::string_view::npos))
        return std::nullopt;
    if (!port.empty() && (port[0] != ':' || port.find_first_not_of("0123456789", 1) != std::string_view::npos))
        return std::nullopt;
    return host;
}

// None when the text is not a URI: a bad scheme, a character no URI holds, a broken escape, an
// authority that is none, brackets or "#" where RFC 3986 has no place for them.
std::optional<Parts> split(std::string_view url) {
    const std::size_t colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0 || !morvane::ascii::isAlpha(url[0])) return std::nullopt;
    for (const char c : url.substr(0, colon))
        if (!morvane::ascii::isAlphanumeric(c) && c != '+' && c != '-' && c != '.') return std::nullopt;
    if (!Inbound::uriCharacters(url.substr(colon + 1))) return std::nullopt;
    Parts parts{url.substr(0, colon), std::nullopt, {}, std::nullopt};
    std::string_view rest = url.substr(colon + 1);
    if (const std::size_t hash = rest.find('#'); hash != std::string_view::npos) {
        if (rest.substr(hash + 1).find_first_of("[]#") != std::string_view::npos) return std::nullopt;
        rest = rest.substr(0, hash);
    }
    if (const std::size_t question = rest.find('?'); question != std::string_view::npos) {
        parts.query = rest.substr(question + 1);
        rest = rest.substr(0, question);
    }
    if (rest.starts_with("//")) {
        rest.remove_prefix(2);
        const std::size_t slash = rest.find('/');
        const std::optional<std::string_view> host = hostOf(rest.substr(0, slash));
        if (!host) return std::nullopt;
        if (!host->empty()) parts.host = *host;
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
    }
    if (rest.find_first_of("[]") != std::string_view::npos ||
        (parts.query && parts.query->find_first_of("[]") != std::string_view::npos))
        return std::nullopt;
    parts.path = rest;
    return parts;
}

std::map<std::string, std::string> queryTable(std::optional<std::string_view> query) {
    std::map<std::string, std::string> table;
    if (!query) return table;
    std::string_view rest = *query;
    while (true) {
        const std::size_t amp = rest.find('&');
        const std::string_view item = rest.substr(0, amp);
        if (!item.empty()) {
            const std::size_t equals = item.find('=');
            const auto name = morvane::WebURL::percentDecode(item.substr(0, equals));
            const auto value = equals == std::string_view::npos
                                   ? std::optional<std::string>("")
                                   : morvane::WebURL::percentDecode(item.substr(equals + 1));
            if (!name || !value) return {};
            table.emplace(*name, *value);  // the first of a name wins
        }
        if (amp == std::string_view::npos) break;
        rest.remove_prefix(amp + 1);
    }
    return table;
}

// The first path component after the host, decoded; none when empty or undecodable.
std::optional<std::string> identifierOf(std::string_view path) {
    if (path.starts_with('/')) path.remove_prefix(1);
    path = path.substr(0, path.find('/'));
    if (path.empty()) return std::nullopt;
    auto decoded = morvane::WebURL::percentDecode(path);
    if (!decoded || decoded->empty()) return std::nullopt;
    return decoded;
}

}  // namespace

Inbound::Inbound(Hooks hooks) : hooks_(std::move(hooks)) {}

bool Inbound::uriCharacters(std::string_view afterScheme) {
    constexpr std::string_view kAllowed = "-._~!$&'()*+,;=:@/?#[]";
    for (std::size_t i = 0; i < afterScheme.size(); ++i) {
        const char c = afterScheme[i];
        if (c == '%') {
            if (i + 2 >= afterScheme.size() || morvane::ascii::hexValue(afterScheme[i + 1]) < 0 ||
                morvane::ascii::hexValue(afterScheme[i + 2]) < 0)
                return false;
            i += 2;
        } else if (!morvane::ascii::isAlphanumeric(c) && kAllowed.find(c) == std::string_view::npos) {
            return false;
        }
    }
    return true;
}

std::optional<std::int64_t> Inbound::minutes(std::string_view text) {
    return wholeNumber(text);
}

void Inbound::open(const std::vector<ApplicationHandler::Item>& items) {
    std::vector<PendingAttachment> files;
    for (const ApplicationHandler::Item& item : items)
        if (const auto* file = std::get_if<std::filesystem::path>(&item))
            files.push_back({PendingAttachment::File{*file}});
    // One file names the assignment after itself, without its extension.
    if (!files.empty())
        hooks_.routes.quickAdd(files.size() == 1 ? files[0].file()->path.stem().string() : "", files, true);
    for (const ApplicationHandler::Item& item : items)
        if (const auto* url = std::get_if<std::string>(&item)) open(*url);
}

void Inbound::open(const std::string& url) {
    const std::optional<Parts> parts = split(url);
    if (!parts || parts->scheme != kScheme) return;
    if (!parts->host) {
        hooks_.showMainWindow();
        return;
    }
    route(std::string(*parts->host), identifierOf(parts->path), queryTable(parts->query), parts->path);
}

void Inbound::route(const std::string& host, const std::optional<std::string>& identifier,
                    const std::map<std::string, std::string>& query, std::string_view path) {
    auto option = [&](const char* name) -> std::optional<std::string> {
        const auto found = query.find(name);
        return found == query.end() ? std::nullopt : std::optional<std::string>(found->second);
    };
    auto mins = [&]() -> std::optional<std::int64_t> {
        const auto text = option("mins");
        return text ? minutes(*text) : std::nullopt;
    };
    if (host == "assignment") {
        if (!identifier) return;
        hooks_.showMainWindow();
        page(PageDestinations::assignment(*identifier));
    } else if (host == "class") {
        if (!identifier) return;
        hooks_.showMainWindow();
        page("navigate('class-view', " + jsString(*identifier) + ")");
    } else if (host == "ticked") {
        hooks_.routes.processTicks();
        backgroundEnd();
    } else if (host == "timer") {
        std::string_view command = path.starts_with('/') ? path.substr(1) : path;
        timerCommand(std::string(command.substr(0, command.find('/'))), mins().value_or(0));
        backgroundEnd();
    } else if (host == "late") {
        std::int64_t minutesLate = 0;
        if (const auto given = mins()) {
            minutesLate = *given;
        } else {
            minutesLate = MacSettings::lateMinutes.inRange(hooks_.defaults, MacSettings::Fraction::cut);
        }
        hooks_.routes.runningLate(minutesLate);
        backgroundEnd();
    } else if (host == "timer-open") {
        hooks_.showMainWindow();
        page(PageDestinations::kStudyTimer);
    } else if (host == "untick") {
        if (identifier) {
            hooks_.routes.addUndo(*identifier);
            hooks_.routes.processTicks();
        }
        backgroundEnd();
    } else if (host == "dashboard") {
        hooks_.showMainWindow();
        page(PageDestinations::kDashboard);
    } else if (host == "stats") {
        hooks_.showMainWindow();
        page("navigate('stats')");
    } else if (host == "schedule") {
        hooks_.showMainWindow();
        page("navigate('calendar'); typeof setCalView === 'function' && setCalView('schedule')");
    } else if (host == "add") {
        add(query);
    } else {
        hooks_.showMainWindow();
    }
}

void Inbound::page(std::string script) {
    morvane::spawn(hooks_.web.callWhenReady(std::move(script)));
}

void Inbound::timerCommand(std::string command, std::int64_t minutes) {
    auto run = [](Hooks& hooks, std::string command, std::int64_t minutes) -> morvane::Task<void> {
        co_await hooks.web.waitUntilReady(WebController::kReadyWaitSeconds);
        if (command == "start") {
            hooks.routes.timerStart(minutes);
            co_return;
        }
        if (command != "on" && command != "off") co_return;
        const std::optional<PlannerSnapshot> ready = hooks.web.readySnapshot();
        if (!ready) co_return;
        const bool running = static_cast<const std::string&>(ready->timer.state) == "running";
        if (ready->timer.ringing || (command == "on" ? !running : running)) hooks.routes.timerToggle();
    };
    morvane::spawn(run(hooks_, std::move(command), minutes));
}

bool Inbound::insideInbox(const std::filesystem::path& file) const {
    const auto inbox = hooks_.canonical(hooks_.routes.inbox);
    const auto resolved = hooks_.canonical(file);
    if (!inbox || !resolved) return false;
    const auto [inboxEnd, fileAt] = std::mismatch(inbox->begin(), inbox->end(), resolved->begin(), resolved->end());
    return inboxEnd == inbox->end() && fileAt != resolved->end();
}

namespace {

constexpr const char* kAddOptions[] = {"text", "file", "url", "label"};

}  // namespace

void Inbound::add(const std::map<std::string, std::string>& query) {
    // Options it does not name are ignored, as everywhere.
    if (std::none_of(std::begin(kAddOptions), std::end(kAddOptions),
                     [&](const char* name) { return query.contains(name); })) {
        hooks_.routes.quickAddKey();
        return;
    }
    auto option = [&](const char* name) -> std::optional<std::string> {
        const auto found = query.find(name);
        return found == query.end() ? std::nullopt : std::optional<std::string>(found->second);
    };
    std::vector<PendingAttachment> attachments;
    const auto file = option("file");
    // Only what the share program left in the inbox: any other path would hand the page a file
    // of the user's that nobody chose to share.
    if (file && !file->empty() && insideInbox(*file)) {
        attachments.push_back({PendingAttachment::File{*file}});
    } else if (const auto url = option("url")) {
        const auto parts = split(*url);
        if (parts && parts->scheme.starts_with("http"))
            attachments.push_back({PendingAttachment::Link{*url, option("label").value_or("")}});
    }
    hooks_.routes.quickAdd(option("text").value_or(""), attachments, false);
}

void Inbound::backgroundEnd() {
    if (!hooks_.launchedForLink || hooks_.isActive()) return;
    hooks_.launchedForLink = false;
}

void Inbound::clearOldInbox(Files& files, const std::filesystem::path& inbox, std::chrono::system_clock::time_point now,
                            const Log& log) {
    if (leftAloneAsLink(files, inbox, "the inbox", log)) return;
    const std::optional<std::vector<Files::Entry>> entries = files.list(inbox);
    if (!entries) return;
    for (const Files::Entry& entry : *entries) {
        if (entry.modified && now - *entry.modified <= std::chrono::seconds(86400)) continue;
        (void)files.removeAll(entry.path);
    }
}

}  // namespace talvor
