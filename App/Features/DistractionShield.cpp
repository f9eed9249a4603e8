/*
 * Turns what a student types into blockable domains, reads the blocked apps and sites out of the
 * defaults, and matches a page's address against those sites. The pieces form a chain: a domain
 * from `domain` is what `blockedSite` compares with a host, the site it gives back is what
 * `sessionPage` names, and the address made there fits the string that `writeScript` puts into its
 * script. The scripts are only built as text here. Nothing is kept between calls except the
 * "shieldApps" and "shieldSites" values in the defaults.
 */
#include "App/Features/DistractionShield.h"

#include <algorithm>

#include <unicode/uchar.h>

#include "Morvane/Crypto/PlannerCrypto.h"
#include "Morvane/JSON/JSONObject.h"
#include "Morvane/JSON/JSONParseError.h"
#include "Morvane/JSON/JSONParser.h"
#include "Morvane/JSON/JSONValue.h"
#include "Morvane/JSON/Text.h"
#include "Morvane/Logic/WebURL/WebURL.h"

namespace talvor {

namespace {

// Without white space and line breaks (Unicode White_Space) at either end.
std::string_view trimmed(std::string_view text) {
    // Starting with begin past end makes empty or all-blank text fall through to the empty view
    // below.
    std::size_t begin = text.size(), end = 0;
    for (std::size_t position = 0; position < text.size();) {
        const std::size_t start = position;
        if (u_isUWhiteSpace(static_cast<UChar32>(morvane::text::nextScalar(text, position)))) continue;
        begin = std::min(begin, start);
        // The end of the last scalar that is not white space, so inner blanks stay: " a b " gives
        // begin 1 and end 4, hence "a b".
        end = position;
    }
    return begin < end ? text.substr(begin, end - begin) : std::string_view();
}

// Letters and numbers of every script pass, so international names can be typed; quotes, angle
// brackets, "&", "@" and "_" do not. `sessionPage` relies on this, as it puts the site into HTML
// unescaped.
bool allowedCharacters(const std::string& text) {
    for (std::size_t position = 0; position < text.size();) {
        const auto scalar = static_cast<UChar32>(morvane::text::nextScalar(text, position));
        if (scalar == '.' || scalar == '-') continue;
        if (!(U_GET_GC_MASK(scalar) & (U_GC_L_MASK | U_GC_N_MASK))) return false;
    }
    return true;
}

}  // namespace

// All or nothing: a missing value, text that is not JSON, or a single entry without a string
// "bundleId" and "name" gives an empty list, never a partial one.
std::vector<DistractionShield::BlockedApp> DistractionShield::apps(const Defaults& defaults) {
    const std::optional<Defaults::Data> data = defaults.data("shieldApps");
    if (!data) return {};
    morvane::JSONValue list;
    try {
        list = morvane::JSONParser::parse(
            morvane::text::decodeUTF8({reinterpret_cast<const char*>(data->data()), data->size()}));
    } catch (const morvane::JSONParseError&) {
        return {};
    }
    if (!list.arrayValue()) return {};
    std::vector<BlockedApp> apps;
    for (const morvane::JSONValue& item : *list.arrayValue()) {
        const auto object = item.objectValue();
        if (!object) return {};
        const auto bundleId = (*object)["bundleId"];
        const auto name = (*object)["name"];
        if (!bundleId || !name || !bundleId->stringValue() || !name->stringValue()) return {};
        apps.push_back({*bundleId->stringValue(), *name->stringValue()});
    }
    return apps;
}

// Stores the list as the bytes of a JSON text, under the key and field names that `apps` reads; a
// change to one needs the same change in the other.
void DistractionShield::setApps(Defaults& defaults, const std::vector<BlockedApp>& apps) {
    morvane::JSONValue::Array list;
    for (const BlockedApp& app : apps)
        list.push_back(morvane::JSONValue(morvane::JSONObject{{"bundleId", app.bundleId}, {"name", app.name}}));
    const std::string text = morvane::JSONValue(std::move(list)).description();
    defaults.set("shieldApps", Defaults::Data(text.begin(), text.end()));
}

// Unlike the apps, the sites are a plain array in the defaults. One item that is not a string
// empties the whole result.
std::vector<std::string> DistractionShield::sites(const Defaults& defaults) {
    const std::optional<morvane::JSONValue::Array> list = defaults.array("shieldSites");
    if (!list) return {};
    std::vector<std::string> sites;
    for (const morvane::JSONValue& item : *list) {
        if (!item.stringValue()) return {};
        sites.emplace_back(*item.stringValue());
    }
    return sites;
}

std::optional<std::string> DistractionShield::domain(std::string_view typed) {
    const std::string wellFormed = morvane::text::decodeUTF8(typed);
    std::string text = morvane::text::toLower(trimmed(wellFormed));
    // The scheme has to go before the cut below, which would otherwise stop at its ":" and leave
    // just "https".
    if (const std::size_t scheme = text.find("://"); scheme != std::string::npos) text.erase(0, scheme + 3);
    if (const std::size_t cut = text.find_first_of("/?#:"); cut != std::string::npos) text.resize(cut);
    if (text.starts_with("www.")) text.erase(0, 4);
    // The search for a dot comes first because it also turns away empty text, on which front() and
    // back() must not be called. A single label such as "localhost" is refused.
    if (text.find('.') == std::string::npos || text.front() == '.' || text.back() == '.' ||
        text.find("..") != std::string::npos || !allowedCharacters(text))
        return std::nullopt;
    return text;
}

// Gives back the entry of the list, not the page's host, and the first match in list order wins.
// Only the host is lowered here, so the sites must already be in lower case, as `domain` leaves
// them.
std::optional<std::string> DistractionShield::blockedSite(std::string_view address,
                                                          const std::vector<std::string>& sites) {
    const auto url = morvane::WebURL::parse(address);
    if (!url || url->host.empty()) return std::nullopt;
    const std::string host = morvane::text::toLower(url->host);
    for (const std::string& site : sites) {
        if (host == site) return site;
        // A subdomain counts only at a dot: for "example.com", "m.example.com" has one at index 13
        // - 11 - 1 = 1 and matches, while "notexample.com" has "t" at index 2 and does not. The
        // size check keeps that index from wrapping around.
        if (host.size() > site.size() && host.ends_with(site) && host[host.size() - site.size() - 1] == '.')
            return site;
    }
    return std::nullopt;
}

std::string DistractionShield::readScript(const Browser& browser) {
    return "tell application id \"" + std::string(browser.bundleId) +
           "\"\n"
           "  with timeout of 2 seconds\n"
           "    if (count of windows) is 0 then return \"\"\n"
           "    return URL of " +
           std::string(browser.tabProperty) +
           " of front window\n"
           "  end timeout\n"
           "end tell";
}

// The address goes between double quotes as it stands, so it must hold no double quote or
// backslash; the base64 address from `sessionPage` has neither.
std::string DistractionShield::writeScript(const Browser& browser, std::string_view pageAddress) {
    return "tell application id \"" + std::string(browser.bundleId) +
           "\"\n"
           "  with timeout of 2 seconds\n"
           "    set URL of " +
           std::string(browser.tabProperty) + " of front window to \"" + std::string(pageAddress) +
           "\"\n"
           "  end timeout\n"
           "end tell";
}

// clang-format off
const char* const DistractionShield::sessionPageHTML =
    "<!doctype html>\n"
    "<html><head><meta charset=\"utf-8\">"
    "<meta name=\"viewport\" content=\"width=device-width,initial-scale=1\">"
    "<title>__SITE__ is blocked</title>\n"
    "<style>\n"
    ":root{color-scheme:light dark}\n"
    "@property --t{syntax:'<integer>';inherits:true;initial-value:0}\n"
    "@property --m{syntax:'<integer>';inherits:true;initial-value:0}\n"
    "@property --s{syntax:'<integer>';inherits:true;initial-value:0}\n"
    "body{margin:0;min-height:100vh;display:flex;align-items:center;justify-content:center;"
    "font:16px -apple-system,BlinkMacSystemFont,sans-serif;background:#f5f5f7;color:#1d1d1f}\n"
    "main{max-width:440px;padding:32px;text-align:center;display:grid}\n"
    "main>section{grid-area:1/1}\n"
    "h1{font-size:26px;margin:0 0 10px}\n"
    "p{margin:0;color:#6e6e73;line-height:1.45}\n"
    "a{color:#4f46e5}\n"
    ".left{font-size:48px;font-weight:600;color:#4f46e5;font-variant-numeric:tabular-nums;margin:24px 0 8px;"
    "animation:count __SECS__s linear forwards;"
    "--m:calc((var(--t) - 30) / 60);--s:calc(var(--t) - var(--m) * 60);"
    "counter-reset:m var(--m) s var(--s)}\n"
    ".left::after{content:counter(m) \":\" counter(s,decimal-leading-zero)}\n"
    "@keyframes count{from{--t:__SECS__}to{--t:0}}\n"
    ".running{animation:hide 0s linear __SECS__s forwards}\n"
    ".done{visibility:hidden;animation:show 0s linear __SECS__s forwards}\n"
    "@keyframes hide{to{visibility:hidden}}\n"
    "@keyframes show{to{visibility:visible}}\n"
    "@media (prefers-color-scheme:dark){body{background:#1c1c1e;color:#f5f5f7}p{color:#a1a1a6}.left,a{color:#8b85ff}}\n"
    "</style></head>\n"
    "<body><main>\n"
    "<section class=\"running\"><h1>You\u2019re in a study session</h1>"
    "<p>__SITE__ is blocked until your session ends.</p>"
    "<div class=\"left\" role=\"timer\"></div>"
    "<p>left. Pausing or ending the timer opens it again.</p></section>\n"
    "<section class=\"done\"><h1>Session done</h1>"
    "<p>Nice work. __SITE__ is open again.</p>"
    "<p style=\"margin-top:16px\"><a href=\"https://__SITE__\">Go to __SITE__</a></p></section>\n"
    "</main></body></html>\n";
// clang-format on

namespace {

// The search resumes after the inserted value, so a value that contains the placeholder is not
// replaced again without end. The placeholder must not be empty.
std::string replacedAll(std::string text, std::string_view placeholder, std::string_view value) {
    for (std::size_t at = text.find(placeholder); at != std::string::npos;
         at = text.find(placeholder, at + value.size()))
        text.replace(at, placeholder.size(), value);
    return text;
}

}  // namespace

std::string DistractionShield::sessionPage(std::string_view site, long long secondsLeft) {
    // The site goes in unescaped: only what `domain` gives is ever stored.
    std::string page = replacedAll(sessionPageHTML, "__SITE__", site);
    // Zero or less becomes 1, which keeps the countdown's length positive. The page counts in CSS
    // alone, rounding to whole minutes: 125 seconds gives (125 - 30) / 60, about 1.58, so 2
    // minutes, and 125 - 120 = 5 seconds, shown as 2:05.
    page = replacedAll(std::move(page), "__SECS__", std::to_string(std::max(secondsLeft, 1LL)));
    // Base64 keeps the page's "#", quotes and line breaks out of the address, where "#" would
    // start a fragment.
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(page.data());
    return "data:text/html;charset=utf-8;base64," + morvane::PlannerCrypto::base64({bytes, page.size()});
}

}  // namespace talvor
