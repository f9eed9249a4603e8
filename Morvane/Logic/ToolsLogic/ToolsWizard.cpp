/*
 * Turns set-up input into planner data: class records with a colour, icon and order, and the
 * linked school platforms in the settings. Platform facts come from the ToolsContent tables, and
 * normalizeURL reduces an address to its origin, with "" meaning unusable to its callers.
 * connectURL stores the address and then calls connect, which takes the list from connected, adds
 * to it and writes it back. connected trusts a stored array and otherwise falls back on
 * effectivePlatform and the stored addresses. Settings are edited as a copy, so a change takes
 * effect only through storeSettings.
 */
#include "Morvane/Logic/ToolsLogic/ToolsWizard.h"

#include <algorithm>
#include <memory>

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include "Morvane/ICUSupport.h"
#include "Morvane/JSON/ASCII.h"
#include "Morvane/JSON/JS.h"
#include "Morvane/JSON/Text.h"
#include "Morvane/Logic/ToolsLogic/ToolsSettings.h"
#include "Morvane/Model/RecordReading.h"

namespace morvane::ToolsWizard {
namespace {

// Must not exceed the number of colours in wizardPalette(), because addClass indexes the palette
// with a remainder of this.
constexpr std::size_t kPaletteSize = 10;

struct CompiledHint {
    std::unique_ptr<icu::RegexPattern> pattern;
    std::string icon;
};

// Compiled once; a pattern that does not compile is left out. Patterns are shared and
// immutable, matchers are made per call.
const std::vector<CompiledHint>& compiledHints() {
    static const std::vector<CompiledHint> hints = [] {
        std::vector<CompiledHint> out;
        for (const ToolsContent::IconHint& hint : ToolsContent::wizardIconHints()) {
            // A fresh status for each hint: ICU calls do nothing when handed a failed status, so
            // one bad pattern would otherwise lose the later ones too.
            UErrorCode status = U_ZERO_ERROR;
            std::unique_ptr<icu::RegexPattern> pattern(
                icu::RegexPattern::compile(icu::UnicodeString::fromUTF8(hint.pattern), 0, status));
            if (U_SUCCESS(status)) out.push_back({std::move(pattern), hint.icon});
        }
        return out;
    }();
    return hints;
}

bool listed(const std::vector<std::string>& list, std::string_view id) {
    return std::ranges::find(list, id) != list.end();
}

// A settings value read as an address: its text when truthy, else "".
std::string addressText(const JSONObject& settings, std::string_view key) {
    // A truthy value that is not text is converted: the number 5 becomes "5", which normalizeURL
    // then refuses because it has no dot.
    const auto value = settings[key];
    return JS::truthy(value) ? JS::toString(value) : "";
}

// "%" is refused, so escaped hosts are turned down rather than decoded. Non-ASCII characters pass.
bool forbiddenInHost(char32_t c) {
    if (c <= 0x1F || c == 0x7F) return true;
    constexpr std::u32string_view kForbidden = U" #%/:<>?@[\\]^|";
    return kForbidden.find(c) != std::u32string_view::npos;
}

bool schemeAtStart(std::string_view text) {
    if (text.empty() || !ascii::isAlpha(text[0])) return false;
    std::size_t k = 1;
    while (k < text.size() && (ascii::isAlphanumeric(text[k]) || text[k] == '+' || text[k] == '.' || text[k] == '-')) {
        ++k;
    }
    return text.substr(k).starts_with("://");
}

// A site platform counts as linked only once its stored address is usable.
bool hasURL(std::string_view id, const JSONObject& settings) {
    const auto row = platform(id);
    return row && row->urlKey && !normalizeURL(addressText(settings, *row->urlKey)).empty();
}

}  // namespace

std::string guessIcon(std::string_view name) {
    // The patterns are compiled without flags and match case as written, so lower-casing here is
    // what gives "ART" and "Art" the same icon.
    const icu::UnicodeString lowered = icu::UnicodeString::fromUTF8(text::toLower(name));
    for (const CompiledHint& hint : compiledHints()) {
        if (icusupport::finds(*hint.pattern, lowered)) return hint.icon;
    }
    return "book";
}

void addClass(std::string_view name, PlannerData& data, const PlannerContext& context) {
    JSONValue::Array classes = record::elements(data["classes"]);
    // Taken before the append, so the new class's order is its own index. The eleventh class has n
    // = 10 and returns to colour 0.
    const std::size_t n = classes.size();
    classes.emplace_back(JSONObject{{"id", context.newId()},
                                    {"name", name},
                                    {"color", ToolsContent::wizardPalette()[n % kPaletteSize]},
                                    {"icon", guessIcon(name)},
                                    {"order", n}});
    data.set("classes", JSONValue(std::move(classes)));
}

void removeClass(std::string_view id, PlannerData& data) {
    JSONValue::Array kept;
    for (const JSONValue& cls : record::elements(data["classes"])) {
        // Each class with this id goes, duplicates included; elements that are not objects are
        // kept.
        if (!(cls.isObject() && record::isText(cls["id"], id))) kept.push_back(cls);
    }
    // Closes the gap, because addClass numbers by count: dropping order 1 of 0, 1, 2 would leave 0
    // and 2, and the next class would be given 2 again. Elements that are not objects still use up
    // a position.
    for (std::size_t k = 0; k < kept.size(); ++k) {
        if (JSONObject* members = kept[k].mutableObject()) members->set("order", k);
    }
    data.set("classes", JSONValue(std::move(kept)));
}

std::optional<ToolsContent::Platform> platform(std::string_view id) {
    for (const ToolsContent::Platform& row : ToolsContent::platforms()) {
        if (row.id == id) return row;
    }
    return std::nullopt;
}

std::string label(std::string_view id) {
    const auto row = platform(id);
    return row ? row->label : "your school";
}

bool needsURL(std::string_view id) {
    return listed(ToolsContent::urlPlatforms(), id);
}

bool usesExt(std::string_view id) {
    return listed(ToolsContent::extPlatforms(), id);
}

std::string normalizeURL(std::string_view typed) {
    std::string text = JS::trim(typed);
    if (text.empty()) return "";
    if (!schemeAtStart(text)) {
        // Appended rather than inserted: g++ 12 misreads an insert at the front at -O3.
        std::string prefixed = "https://";
        prefixed += text;
        text = std::move(prefixed);
    }
    // Trimming reaches only the ends; a tab or line break inside a pasted address goes here, as
    // URL parsers do.
    std::erase_if(text, [](char c) { return c == '\t' || c == '\n' || c == '\r'; });
    const std::size_t separator = text.find("://");
    if (separator == std::string::npos) return "";
    const std::string scheme = text::toLower(text.substr(0, separator));
    if (scheme != "https" && scheme != "http") return "";

    std::string_view rest = std::string_view(text).substr(separator + 3);
    while (!rest.empty() && (rest.front() == '/' || rest.front() == '\\')) rest.remove_prefix(1);
    const std::string_view authority = rest.substr(0, rest.find_first_of("/\\?#"));
    const std::size_t at = authority.rfind('@');
    const std::string_view hostAndPort = at == std::string_view::npos ? authority : authority.substr(at + 1);
    // Bracketed IPv6 addresses are refused before the search for a colon, which would cut them in
    // the middle.
    if (hostAndPort.starts_with('[')) return "";
    const std::size_t colon = hostAndPort.find(':');
    const std::string host = text::toLower(hostAndPort.substr(0, colon));
    const std::string_view portText =
        colon == std::string_view::npos ? std::string_view() : hostAndPort.substr(colon + 1);
    if (host.empty()) return "";
    // nextScalar moves position forward, which is why the loop has no step of its own.
    for (std::size_t position = 0; position < host.size();) {
        if (forbiddenInHost(text::nextScalar(host, position))) return "";
    }

    constexpr std::int64_t kNoPort = -1;
    std::int64_t port = kNoPort;
    // A bare colon, as in "school.edu:", means no port and is accepted.
    if (!portText.empty()) {
        std::int64_t value = 0;
        for (char c : portText) {
            if (!ascii::isDigit(c)) return "";
            value = std::min<std::int64_t>(value * 10 + (c - '0'), 65536);  // only "above 65535" matters
        }
        if (value > 65535) return "";
        if (!((value == 443 && scheme == "https") || (value == 80 && scheme == "http"))) port = value;
    }
    const bool local = host == "localhost" || host == "127.0.0.1";
    if (!local && host.find('.') == std::string::npos) return "";
    const std::string outScheme = local && scheme == "http" ? "http" : "https";
    if (outScheme == "https" && port == 443) port = kNoPort;
    std::string origin = outScheme + "://" + host;
    if (port != kNoPort) {
        origin += ':';
        origin += std::to_string(port);
    }
    return origin;
}

std::string origin(std::string_view id, const PlannerData& data) {
    const auto row = platform(id);
    if (!row) return "";
    // A fixed origin wins; the settings are not consulted for such a platform.
    if (row->origin) return *row->origin;
    if (row->urlKey) return normalizeURL(addressText(ToolsLogic::settingsObject(data), *row->urlKey));
    return "";
}

std::string urlError(std::string_view id, std::string_view typed) {
    if (!normalizeURL(typed).empty()) return "";
    if (id == "schoology") {
        return "That doesn\u2019t look like a valid Schoology address. Check your school\u2019s Schoology URL and try "
               "again.";
    }
    const auto row = platform(id);
    // An unknown platform, or one without an example, borrows Canvas's. The result is dereferenced
    // directly, so the platform table must keep its "canvas" row.
    const std::string example = row && !row->example.empty() ? row->example : platform("canvas")->example;
    return "That doesn\u2019t look like a web address. Try something like " + example + ".";
}

std::string connState(std::string_view id, const PlannerData& data) {
    return origin(id, data).empty() ? "none" : "install";
}

std::vector<std::string> connected(const PlannerData& data) {
    const JSONObject settings = ToolsLogic::settingsObject(data);
    std::vector<std::string> candidates;
    // A stored array decides alone, even when empty; the older single value and the addresses are
    // then not used to add platforms.
    if (const auto stored = settings["schoolPlatforms"]; stored && stored->isArray()) {
        for (const JSONValue& id : *stored->arrayValue()) {
            if (const auto text = id.stringValue()) candidates.push_back(*text);
        }
    } else {
        const std::string single = effectivePlatform(data);
        if (single != "none") candidates.push_back(single);
        // A stored "none" is truthy text, so it also stops addresses from adding platforms; only
        // an absent or falsy value lets them.
        if (!JS::truthy(settings["schoolPlatform"])) {
            for (const char* site : {"canvas", "schoology"}) {
                if (hasURL(site, settings) && !listed(candidates, site)) candidates.emplace_back(site);
            }
        }
    }
    std::vector<std::string> linked;
    for (const std::string& id : candidates) {
        if (listed(linked, id)) continue;
        // Applies to both sources, so a site platform in the stored array drops out once its
        // address is no longer usable.
        if (id == "blackbaud" || id == "classroom" || (needsURL(id) && hasURL(id, settings))) linked.push_back(id);
    }
    return linked;
}

void connect(std::string_view id, PlannerData& data) {
    std::vector<std::string> list = connected(data);
    // Returns before anything is written, so the stored list stays as it was.
    if (needsURL(id) && origin(id, data).empty()) return;
    if (!listed(list, id)) list.emplace_back(id);
    JSONObject settings = ToolsLogic::settingsObject(data);
    JSONValue::Array ids(list.begin(), list.end());
    // Writing the array moves an older document to the form connected reads first. The single
    // value follows the first entry: with "blackbaud" linked, adding "canvas" with a usable
    // address stores both and leaves "blackbaud" as the single value.
    settings.set("schoolPlatforms", JSONValue(std::move(ids)));
    settings.set("schoolPlatform", list.empty() ? std::string("none") : list.front());
    ToolsLogic::storeSettings(std::move(settings), data);
}

ConnectResult connectURL(std::string_view id, std::optional<std::string_view> typed, PlannerData& data) {
    // Refused without a message, unlike a bad address below.
    if (!usesExt(id)) return {false, std::nullopt};
    if (const auto row = platform(id); needsURL(id) && row && row->urlKey) {
        const std::string normalized = normalizeURL(typed.value_or(""));
        if (normalized.empty()) return {false, "That doesn\u2019t look like a " + label(id) + " address"};
        JSONObject settings = ToolsLogic::settingsObject(data);
        settings.set(*row->urlKey, normalized);
        // Must come before connect, which looks the address up in data through origin and returns
        // silently when there is none.
        ToolsLogic::storeSettings(std::move(settings), data);
    }
    connect(id, data);
    return {true, std::nullopt};
}

std::string effectivePlatform(const PlannerData& data) {
    const JSONObject settings = ToolsLogic::settingsObject(data);
    const auto stored = settings["schoolPlatform"];
    for (const char* single : {"blackbaud", "canvas", "none"}) {
        // A stored "none" is an answer and ends the search before the assignments are scanned.
        // Other values, such as "schoology", are passed over and the assignments decide.
        if (record::isText(stored, single)) return single;
    }
    for (const JSONValue& record : record::elements(data["assignments"])) {
        if (record.isObject() &&
            (JS::truthy(record["bbSig"]) || record::isText(record["sourcePlatform"], "blackbaud"))) {
            return "blackbaud";
        }
    }
    return "none";
}

}  // namespace morvane::ToolsWizard
