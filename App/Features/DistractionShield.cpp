#include "App/Features/DistractionShield.h"

#include <algorithm>

#include <unicode/uchar.h>

#include "Morvane/JSON/Text.h"
#include "Morvane/Logic/WebURL/WebURL.h"

namespace talvor {

namespace {

// Without white space and line breaks (Unicode White_Space) at either end.
std::string_view trimmed(std::string_view text) {
    std::size_t begin = text.size(), end = 0;
    for (std::size_t position = 0; position < text.size();) {
        const std::size_t start = position;
        if (u_isUWhiteSpace(static_cast<UChar32>(morvane::text::nextScalar(text, position)))) continue;
        begin = std::min(begin, start);
        end = position;
    }
    return begin < end ? text.substr(begin, end - begin) : std::string_view();
}

bool allowedCharacters(const std::string& text) {
    for (std::size_t position = 0; position < text.size();) {
        const auto scalar = static_cast<UChar32>(morvane::text::nextScalar(text, position));
        if (scalar == '.' || scalar == '-') continue;
        if (!(U_GET_GC_MASK(scalar) & (U_GC_L_MASK | U_GC_N_MASK))) return false;
    }
    return true;
}

}  // namespace

std::optional<std::string> DistractionShield::domain(std::string_view typed) {
    const std::string wellFormed = morvane::text::decodeUTF8(typed);
    std::string text = morvane::text::toLower(trimmed(wellFormed));
    if (const std::size_t scheme = text.find("://"); scheme != std::string::npos) text.erase(0, scheme + 3);
    if (const std::size_t cut = text.find_first_of("/?#:"); cut != std::string::npos) text.resize(cut);
    if (text.starts_with("www.")) text.erase(0, 4);
    if (text.find('.') == std::string::npos || text.front() == '.' || text.back() == '.' ||
        text.find("..") != std::string::npos || !allowedCharacters(text))
        return std::nullopt;
    return text;
}

std::optional<std::string> DistractionShield::blockedSite(std::string_view address,
                                                          const std::vector<std::string>& sites) {
    const auto url = morvane::WebURL::parse(address);
    if (!url || url->host.empty()) return std::nullopt;
    const std::string host = morvane::text::toLower(url->host);
    for (const std::string& site : sites) {
        if (host == site) return site;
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

}  // namespace talvor
