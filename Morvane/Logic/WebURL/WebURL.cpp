#include "Morvane/Logic/WebURL/WebURL.h"

#include <algorithm>

#include "Morvane/JSON/ASCII.h"
#include "Morvane/JSON/Text.h"
#include "Morvane/Logic/WebURL/WebURLHost.h"

namespace morvane::WebURL {
namespace {

constexpr int kHTTPPort = 80;
constexpr int kHTTPSPort = 443;
// The port fails as soon as its value reaches this, so no digit count can overflow it.
constexpr int kPortLimit = 65536;

// Copies unescaped bytes in runs. For "a b" with the space in the set, i = 1 writes "a" and then
// "%20" and moves run to 2, so the last append writes "b". When the final byte was escaped, run
// equals the size and that append adds nothing.
void appendPercentEncoded(std::string& out, std::string_view text, const PercentEncodeSet& set) {
    std::size_t run = 0;  // start of the bytes not yet written that need no escape
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (!set.contains(byte)) continue;
        out.append(text, run, i - run);
        ascii::appendPercentEscape(out, byte);
        run = i + 1;
    }
    out.append(text, run);
}

// The URL standard treats a backslash as a slash for http and https.
constexpr bool isSlash(char c) {
    return c == '/' || c == '\\';
}

constexpr bool endsAuthority(char c) {
    return isSlash(c) || c == '?' || c == '#';
}

// "%2e" is an escaped dot, which the URL standard treats like a plain one in dot segments.
bool isSingleDot(std::string_view segment) {
    return segment == "." || ascii::equalsCaseless(segment, "%2e");
}

bool isDoubleDot(std::string_view segment) {
    return segment == ".." || ascii::equalsCaseless(segment, ".%2e") || ascii::equalsCaseless(segment, "%2e.") ||
           ascii::equalsCaseless(segment, "%2e%2e");
}

// Leading and trailing C0 controls and spaces go, then every tab and line break anywhere.
// Ill-formed UTF-8 is read as U+FFFD first, as any other text of the library would be.
std::string_view stripped(std::string_view input, std::string& storage) {
    // The returned view points into input or into storage, so both must outlive it.
    if (!text::isASCII(input) && !text::isWellFormedUTF8(input)) {
        storage = text::decodeUTF8(input);
        input = storage;
    }
    std::size_t begin = 0;
    // The casts to unsigned below matter: where char is signed, bytes above 0x7F are negative and
    // would be trimmed as if they were controls.
    std::size_t end = input.size();
    while (begin < end && static_cast<unsigned char>(input[begin]) <= 0x20) ++begin;
    while (end > begin && static_cast<unsigned char>(input[end - 1]) <= 0x20) --end;
    const std::string_view trimmed = input.substr(begin, end - begin);
    const auto isTabOrNewline = [](char c) { return c == '\t' || c == '\n' || c == '\r'; };
    if (std::none_of(trimmed.begin(), trimmed.end(), isTabOrNewline)) return trimmed;
    // Built apart from storage because trimmed may itself point into storage, and writing there
    // would overwrite the bytes being read.
    std::string kept;
    kept.reserve(trimmed.size());
    for (char c : trimmed) {
        if (!isTabOrNewline(c)) kept += c;
    }
    storage = std::move(kept);
    return storage;
}

// The end of a leading scheme and its colon ("^[a-zA-Z][a-zA-Z0-9+.-]*:"), or npos.
std::size_t schemeColonEnd(std::string_view text) {
    if (text.empty() || !ascii::isAlpha(text[0])) return std::string_view::npos;
    std::size_t i = 1;
    while (i < text.size() &&
           (ascii::isAlpha(text[i]) || ascii::isDigit(text[i]) || text[i] == '+' || text[i] == '.' || text[i] == '-')) {
        ++i;
    }
    return i < text.size() && text[i] == ':' ? i + 1 : std::string_view::npos;
}

// The scheme up to its ":", lower-cased; only http and https are accepted. Returns the default port.
std::optional<int> readScheme(std::string_view text, std::size_t& pointer, std::string& scheme) {
    // On failure pointer may be npos, so it is usable only when a port is returned.
    pointer = schemeColonEnd(text);
    if (pointer == std::string_view::npos) return std::nullopt;
    const std::string_view name = text.substr(0, pointer - 1);
    if (ascii::equalsCaseless(name, "http")) {
        scheme = "http";
        return kHTTPPort;
    }
    if (ascii::equalsCaseless(name, "https")) {
        scheme = "https";
        return kHTTPSPort;
    }
    return std::nullopt;
}

// Every "@" but the last belongs to the user information (written %40 there); its first ":"
// separates the user name from the password.
void readUserinfo(std::string_view userinfo, Parsed& url) {
    // With no colon, npos makes substr take the whole text as the user name. "a:b:c" splits into
    // "a" and "b:c".
    const std::size_t colon = userinfo.find(':');
    appendPercentEncoded(url.username, userinfo.substr(0, colon), userinfoSet);
    if (colon != std::string_view::npos) appendPercentEncoded(url.password, userinfo.substr(colon + 1), userinfoSet);
}

// The digits after the host's ":"; none means no port.
bool readPort(std::string_view digits, int defaultPort, Parsed& url) {
    if (digits.empty()) return true;
    int value = 0;
    for (char c : digits) {
        if (!ascii::isDigit(c)) return false;
        value = value * 10 + (c - '0');
        if (value >= kPortLimit) return false;
    }
    // url.port stays unset for the scheme's default, so href leaves it out. Leading zeros are
    // accepted: "0080" under http reads as 80 and is dropped.
    if (value != defaultPort) url.port = value;
    return true;
}

// Segments up to "?", "#" or the end, with "." and ".." resolved. Returns where the path stopped.
std::size_t readPath(std::string_view text, std::size_t pointer, Parsed& url) {
    if (pointer < text.size() && isSlash(text[pointer])) ++pointer;
    url.path.reserve(4);  // most paths are short; saves the first regrowths
    while (true) {
        std::size_t end = pointer;
        while (end < text.size() && !endsAuthority(text[end])) ++end;
        // Encoded in place as the next segment; a dot segment is taken back out.
        std::string& segment = url.path.emplace_back();
        appendPercentEncoded(segment, text.substr(pointer, end - pointer), pathSet);
        const bool last = end == text.size() || !isSlash(text[end]);
        if (isDoubleDot(segment)) {
            // This pop removes the dot segment itself and the next one its parent, if there is
            // one, so ".." at the root stays at the root. The reference segment is dead from here
            // on.
            url.path.pop_back();
            if (!url.path.empty()) url.path.pop_back();
            // The empty segment keeps the closing slash: "/a/b/.." ends as "a" and "", written
            // "/a/".
            if (last) url.path.emplace_back();
        } else if (isSingleDot(segment)) {
            url.path.pop_back();
            if (last) url.path.emplace_back();
        }
        if (last) return end;
        pointer = end + 1;
    }
}

// "^[a-zA-Z0-9.-]+$" or "^\[[0-9a-fA-F:.]+\]$", matched in the whole host.
bool isPlainHost(std::string_view host) {
    const auto all = [](std::string_view text, auto allowed) {
        // all_of is true for an empty range, so without the emptiness test "[]" would pass.
        return !text.empty() && std::all_of(text.begin(), text.end(), allowed);
    };
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
        return all(host.substr(1, host.size() - 2),
                   [](char c) { return ascii::isHexDigit(c) || c == ':' || c == '.'; });
    }
    return all(host, [](char c) { return ascii::isAlpha(c) || ascii::isDigit(c) || c == '.' || c == '-'; });
}

}  // namespace

std::string percentEncode(std::string_view text, const PercentEncodeSet& set) {
    std::string out;
    appendPercentEncoded(out, text, set);
    return out;
}

std::optional<std::string> percentDecode(std::string_view text, BrokenEscape broken) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Both digits must lie inside the text, so "%4" at the end counts as broken. For "%41" the
        // result is 4 * 16 + 1 = 65, the letter A.
        const int high = text[i] == '%' && i + 2 < text.size() ? ascii::hexValue(text[i + 1]) : -1;
        const int low = high >= 0 ? ascii::hexValue(text[i + 2]) : -1;
        if (low >= 0) {
            out += static_cast<char>(high * 16 + low);
            i += 2;
        } else if (text[i] == '%' && broken == BrokenEscape::fail) {
            return std::nullopt;
        } else {
            out += text[i];
        }
    }
    // Intact escapes can still decode to bytes that are not UTF-8, as "%FF" does, so the finished
    // output is checked as a whole. The other mode returns such bytes as they are.
    if (broken == BrokenEscape::fail && !text::isWellFormedUTF8(out)) return std::nullopt;
    return out;
}

std::string fileURL(std::string_view path) {
    // "/" is kept so that the separators survive. "?" and "#" are not, because filePath cuts the
    // URL at a bare one and would lose the rest of a file name.
    static constexpr PercentEncodeSet kFilePath = PercentEncodeSet::keeping("-._~/");
    std::string url = "file://";
    appendPercentEncoded(url, path, kFilePath);
    return url;
}

std::optional<std::string> filePath(std::string_view url) {
    constexpr std::string_view kScheme = "file://";
    if (url.size() < kScheme.size() || text::toLower(url.substr(0, kScheme.size())) != kScheme) return std::nullopt;
    std::string_view rest = url.substr(kScheme.size());
    if (rest.starts_with("localhost/")) rest.remove_prefix(std::string_view("localhost").size());
    if (!rest.starts_with('/')) return std::nullopt;
    // The cut comes before decoding, so an escaped "?" or "#" remains part of the path.
    return percentDecode(rest.substr(0, rest.find_first_of("?#")), BrokenEscape::keep);
}

std::string Parsed::href() const {
    // The spare 16 cover "://", the ":" and "@" of the user information and a port up to ":65535",
    // which is 3 + 2 + 6 = 11.
    std::size_t size = scheme.size() + username.size() + password.size() + host.size() + 16;
    for (const std::string& segment : path) size += segment.size() + 1;
    if (query) size += query->size() + 1;
    if (fragment) size += fragment->size() + 1;
    std::string out;
    out.reserve(size);
    out += scheme;
    out += "://";
    // A password without a user name is still written, as ":password@".
    if (!username.empty() || !password.empty()) {
        out += username;
        if (!password.empty()) {
            out += ':';
            out += password;
        }
        out += '@';
    }
    out += host;
    if (port) {
        out += ':';
        out += std::to_string(*port);
    }
    for (const std::string& segment : path) {
        out += '/';
        out += segment;
    }
    if (query) {
        out += '?';
        out += *query;
    }
    if (fragment) {
        out += '#';
        out += *fragment;
    }
    return out;
}

std::optional<Parsed> parse(std::string_view input) {
    std::string storage;
    const std::string_view text = stripped(input, storage);
    Parsed url;
    std::size_t pointer = 0;
    const auto defaultPort = readScheme(text, pointer, url.scheme);
    if (!defaultPort) return std::nullopt;
    while (pointer < text.size() && isSlash(text[pointer])) ++pointer;

    std::size_t authorityEnd = pointer;
    while (authorityEnd < text.size() && !endsAuthority(text[authorityEnd])) ++authorityEnd;
    std::string_view hostAndPort = text.substr(pointer, authorityEnd - pointer);
    if (const std::size_t at = hostAndPort.rfind('@'); at != std::string_view::npos) {
        readUserinfo(hostAndPort.substr(0, at), url);
        hostAndPort.remove_prefix(at + 1);
        if (hostAndPort.empty()) return std::nullopt;
    }

    // A colon inside brackets belongs to an IPv6 address: "[::1]:8080" stops at hostEnd = 5, the
    // colon before the port.
    std::size_t hostEnd = 0;
    for (bool insideBrackets = false; hostEnd < hostAndPort.size(); ++hostEnd) {
        const char c = hostAndPort[hostEnd];
        if (c == '[')
            insideBrackets = true;
        else if (c == ']')
            insideBrackets = false;
        else if (c == ':' && !insideBrackets)
            break;
    }
    if (hostEnd == 0) return std::nullopt;
    auto host = parseHost(hostAndPort.substr(0, hostEnd));
    if (!host) return std::nullopt;
    url.host = std::move(*host);
    if (hostEnd < hostAndPort.size() && !readPort(hostAndPort.substr(hostEnd + 1), *defaultPort, url)) {
        return std::nullopt;
    }

    pointer = readPath(text, authorityEnd, url);
    if (pointer < text.size() && text[pointer] == '?') {
        // Without a "#", hash is npos and the count passed to substr is very large; substr clips
        // it to the end of the text.
        const std::size_t hash = text.find('#', pointer + 1);
        url.query.emplace();
        appendPercentEncoded(*url.query, text.substr(pointer + 1, hash - (pointer + 1)), specialQuerySet);
        pointer = hash == std::string_view::npos ? text.size() : hash;
    }
    if (pointer < text.size()) {  // at "#"
        url.fragment.emplace();
        appendPercentEncoded(*url.fragment, text.substr(pointer + 1), fragmentSet);
    }
    return url;
}

std::string clean(std::string_view input) {
    std::string text = JS::trim(input);
    if (text.empty()) return {};
    // A colon followed by a digit is the port of a bare host, not the end of a scheme.
    const std::size_t afterColon = schemeColonEnd(text);
    if (afterColon == std::string::npos || (afterColon < text.size() && ascii::isDigit(text[afterColon]))) {
        text.insert(0, "https://");
    }
    const auto url = parse(text);
    // The characters are tested on the host as parseHost returned it, not as typed.
    return url && isPlainHost(url->host) ? url->href() : std::string();
}

std::optional<std::string> clean(JS::Operand value) {
    // Falsy values such as null or 0 are read as empty text and so end as no value.
    std::string cleaned = clean(JS::truthy(value) ? JS::toString(value) : std::string());
    if (cleaned.empty()) return std::nullopt;
    return cleaned;
}

std::string normalizePlatform(std::string_view input) {
    std::string text = JS::trim(input);
    if (text.empty()) return {};
    const std::size_t afterColon = schemeColonEnd(text);
    // Stricter than clean: only a scheme followed by "//" counts. afterColon is at most the text's
    // size, so compare cannot throw.
    if (afterColon == std::string::npos || text.compare(afterColon, 2, "//") != 0) text.insert(0, "https://");
    const auto url = parse(text);
    if (!url) return {};
    const std::string host = text::toLower(url->host);
    const bool local = host == "localhost" || host == "127.0.0.1";
    if (!local && host.find('.') == std::string::npos) return {};
    const bool http = local && url->scheme == "http";
    const bool defaultPort = url->port == (http ? kHTTPPort : kHTTPSPort);
    std::string origin = http ? "http://" : "https://";
    origin += host;
    if (url->port && !defaultPort) {
        origin += ':';
        origin += std::to_string(*url->port);
    }
    return origin;
}

}  // namespace morvane::WebURL
