/*
 * Normalises the resource rows of an assignment, builds the parts of new link rows, and derives
 * their labels, hosts and preview addresses. Two readers carry the rest: driveId pulls a file id
 * out of an address by pattern, and urlHost extracts a host step by step without a full URL
 * parser. Both report failure as a value, an empty optional or an empty text, and their callers
 * choose a fallback from that.
 */
#include "Morvane/Logic/AssignmentsLogic/ResourceRows.h"

#include <algorithm>
#include <array>
#include <memory>

#include "Morvane/ICUSupport.h"
#include "Morvane/JSON/ASCII.h"
#include "Morvane/JSON/Text.h"
#include "Morvane/Logic/AssignmentsLogic/AttachedFiles.h"
#include "Morvane/Logic/WebURL/WebURL.h"

namespace morvane::AssignmentsLogic {
namespace {

constexpr std::string_view kDriveFileHost = "drive.google.com";
constexpr std::string_view kDriveDocumentHost = "docs.google.com";
constexpr std::array<std::string_view, 4> kYouTubeHosts = {"youtube.com", "youtu.be", "m.youtube.com",
                                                           "music.youtube.com"};
// Schemes for which urlHost accepts backslashes as slashes, any number of slashes before the host,
// and a host in any letter case.
constexpr std::array<std::string_view, 6> kSpecialSchemes = {"http", "https", "ws", "wss", "ftp", "file"};

// Applied to the host after percent-decoding, so an encoded "%2F" is caught as '/'. A '%' that is
// still there afterwards is refused too.
bool forbiddenHostCharacter(unsigned char c) {
    if (c < 0x20 || c == 0x7F) return true;
    return std::string_view(" #/:<>?@[\\]^|%").find(static_cast<char>(c)) != std::string_view::npos;
}

bool contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

}  // namespace

// Group 1 is the file id that driveId returns, and it must have at least ten characters. The
// pattern is not anchored, so the address may have a scheme, or other text, in front.
const icu::RegexPattern& driveRE() {
    static const std::unique_ptr<icu::RegexPattern> pattern = icusupport::compiledPattern(
        u"(?:drive|docs)\\.google\\.com/(?:file/d/|open\\?id=|uc\\?\\S*id=|document/d/|spreadsheets/d/|"
        u"presentation/d/|forms/d/)([A-Za-z0-9_-]{10,})",
        0, "the Drive link pattern");
    return *pattern;
}

EnsuredRows ensureRows(JS::Operand resources, const std::function<std::string()>& newId) {
    EnsuredRows result;
    const JSONValue* value = resources.get();
    // Anything but an array leaves `wasArray` false with no rows, which lets the caller tell it
    // from an empty array.
    if (!value || !value->isArray()) return result;
    result.wasArray = true;
    for (const JSONValue& r : *value->arrayValue()) {
        // A row with a truthy id and kind is copied untouched, whatever else it lacks. Only the
        // others are rebuilt and set `changed`.
        if (JS::truthy(r) && JS::truthy(r["id"]) && JS::truthy(r["kind"])) {
            result.rows.push_back(r);
            continue;
        }
        result.changed = true;
        const bool present = JS::truthy(r);
        // Yields a member only when it is truthy, so an empty text or a 0 is replaced by the
        // fallback just like a missing member.
        const auto kept = [&](std::string_view key) -> std::optional<JSONValue> {
            const auto member = r[key];
            return present && JS::truthy(member) ? std::optional<JSONValue>(*member) : std::nullopt;
        };
        std::string kindFallback = "link";
        // Only a fallback: a kind the row already has wins over what its address suggests.
        if (present && driveId(JS::toString(r["url"]))) kindFallback = "drive";
        JSONValue name = "Link";
        if (r.isObject()) {
            // The name falls back in steps: the row's own name, then its address, then "Link".
            if (const auto own = kept("name")) {
                name = *own;
            } else if (const auto url = kept("url")) {
                name = *url;
            }
        }
        auto id = kept("id");
        if (!id) id = JSONValue(newId());  // only rows without one use up an identifier
        // The rebuilt row holds exactly these five members; any others of the old row are not
        // carried over.
        result.rows.push_back(JSONObject{
            {"id", std::move(*id)},
            {"kind", kept("kind").value_or(JSONValue(kindFallback))},
            {"name", name},
            {"url", kept("url").value_or(JSONValue(""))},
            {"addedAt", kept("addedAt").value_or(JSONValue())},
        });
    }
    return result;
}

LinkResult linkRow(std::string_view raw, std::string_view label, std::string_view kind) {
    std::string url = JS::trim(raw);
    if (url.empty()) return LinkResult::empty();
    const std::string lowered = text::toLower(url.substr(0, 8));
    if (!lowered.starts_with("http://") && !lowered.starts_with("https://")) url = "https://" + url;
    // Checked after the scheme has been added, so a Drive address pasted without one is accepted
    // as well.
    if (kind == "drive" && !driveId(url)) return LinkResult::notDrive();
    std::string name = JS::trim(label);
    if (name.empty()) {
        if (kind == "drive") {
            name = driveLabel(url);
        } else {
            name = urlHost(url);
            // An address whose host cannot be read is still accepted here and is shown in full as
            // its own name.
            if (name.empty()) name = url;
        }
    }
    return LinkResult::ok(std::move(url), std::move(name));
}

// The kind decides which member is read: the size for stored files, the address for links. An
// unknown kind has no detail text.
std::string resMeta(const JSONValue& row) {
    const std::string kind = JS::toString(row["kind"]);
    if (kind == "pdf" || kind == "image") return fmtBytes(row["size"]);
    if (kind == "drive") return driveLabel(JS::toString(row["url"]));
    if (kind == "link") return urlHost(JS::toString(row["url"]));
    return "";
}

std::string urlHost(std::string_view address) {
    // 1. Trim C0 controls and blanks at both ends; drop tabs and line breaks inside.
    while (!address.empty() && static_cast<unsigned char>(address.front()) <= 0x20) address.remove_prefix(1);
    while (!address.empty() && static_cast<unsigned char>(address.back()) <= 0x20) address.remove_suffix(1);
    std::string input;
    for (const char c : address) {
        if (c != '\t' && c != '\n' && c != '\r') input += c;
    }
    // 2. The scheme.
    const std::size_t colon = input.find(':');
    // A scheme must start with a letter, so an address without a colon, or with one in first
    // place, has no host to give.
    if (colon == std::string::npos || colon == 0 || !ascii::isAlpha(input[0])) return "";
    for (std::size_t i = 0; i < colon; ++i) {
        const char c = input[i];
        if (!ascii::isAlphanumeric(c) && c != '+' && c != '-' && c != '.') return "";
    }
    const std::string scheme = text::toLower(input.substr(0, colon));
    const bool special = std::find(kSpecialSchemes.begin(), kSpecialSchemes.end(), scheme) != kSpecialSchemes.end();
    // 3. The slashes before the authority.
    std::string_view rest = std::string_view(input).substr(colon + 1);
    if (special) {
        while (!rest.empty() && (rest.front() == '/' || rest.front() == '\\')) rest.remove_prefix(1);
    } else {
        // For other schemes the host must follow exactly "//", so "mailto:" addresses give "".
        if (!rest.starts_with("//")) return "";
        rest.remove_prefix(2);
    }
    // 4. The authority, without user information.
    std::string_view authority = rest.substr(0, rest.find_first_of(special ? "/?#\\" : "/?#"));
    // The last '@' ends the user information, so an '@' inside a password does not become part of
    // the host.
    if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
    // 5. The host, without the port.
    std::string_view host;
    // An IPv6 address contains colons itself, so it is taken up to its closing bracket instead of
    // being cut at the first colon.
    if (authority.starts_with('[')) {
        const std::size_t close = authority.find(']');
        host = close == std::string_view::npos ? authority : authority.substr(0, close + 1);
    } else {
        host = authority.substr(0, authority.find(':'));
    }
    if (host.empty()) return "";
    // 6. Percent-decoding and the characters no host may hold.
    const std::string decoded = WebURL::percentDecode(host).value_or(std::string(host));
    // Bracketed hosts are exempt because '[', ']' and ':' are themselves in the forbidden set.
    if (!host.starts_with('[')) {
        for (const char c : decoded) {
            if (forbiddenHostCharacter(static_cast<unsigned char>(c))) return "";
        }
    }
    // 7, 8.
    std::string result = special ? text::toLower(decoded) : std::string(host);
    if (result.starts_with("www.")) result.erase(0, 4);
    return result;
}

bool isYouTubeURL(std::string_view address) {
    const std::string host = urlHost(address);
    // The whole host must be equal, so a name that merely ends in one of these does not count.
    return std::find(kYouTubeHosts.begin(), kYouTubeHosts.end(), host) != kYouTubeHosts.end();
}

std::optional<std::string> driveId(std::string_view address) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString text = icusupport::unicodeString(address);
    // An ICU matcher refers to its input instead of copying it, so `text` must stay alive and
    // unchanged until the group has been read.
    std::unique_ptr<icu::RegexMatcher> matcher(driveRE().matcher(text, status));
    icusupport::check(status, "make a matcher");
    const bool found = matcher->find(status);
    icusupport::check(status, "match the Drive link pattern");
    if (!found) return std::nullopt;
    const icu::UnicodeString group = matcher->group(1, status);
    icusupport::check(status, "read a Drive file id");
    std::string out;
    group.toUTF8String(out);
    return out;
}

std::optional<std::string> drivePreviewURL(std::string_view address) {
    const auto id = driveId(address);
    if (!id) return std::nullopt;
    const auto documentPreview = [&](std::string_view kind) {
        return "https://" + std::string(kDriveDocumentHost) + "/" + std::string(kind) + "/d/" + *id + "/preview";
    };
    // The id alone does not say what kind of document it names, so the path of the original
    // address picks the preview form.
    if (contains(address, "/document/")) return documentPreview("document");
    if (contains(address, "/spreadsheets/")) return documentPreview("spreadsheets");
    if (contains(address, "/presentation/")) return documentPreview("presentation");
    return "https://" + std::string(kDriveFileHost) + "/file/d/" + *id + "/preview";
}

// Looks only at the path text and needs no valid id, so it gives a label for any input, with
// "Drive file" as the last resort.
std::string driveLabel(std::string_view address) {
    if (contains(address, "/document/")) return "Google Doc";
    if (contains(address, "/spreadsheets/")) return "Google Sheet";
    if (contains(address, "/presentation/")) return "Google Slides";
    if (contains(address, "/forms/")) return "Google Form";
    return "Drive file";
}

}  // namespace morvane::AssignmentsLogic
