/*
 * Reads claims from a token's payload and converts an account to and from its saved JSON. claim()
 * cuts out the token's second part, decodes and parses it, and gives no value as soon as one step
 * fails. toJSON() and fromJSON() are a pair: a key, kind or unit changed in one has to change in
 * the other, or saved sessions no longer load as they were.
 */
#include "Morvane/Cloud/AuthSession.h"

#include <cstdint>
#include <vector>

#include "Morvane/JSON/ASCII.h"
#include "Morvane/JSON/DecimalText.h"
#include "Morvane/JSON/JSONParser.h"

namespace morvane {

namespace {

// Seconds from 1970 to 1 January 2001, the epoch of the saved "expiresAt".
constexpr double kReferenceEpochSeconds = 978307200;

// 'A' is 0, 'a' 26 and '0' 52. '=' is no digit, so padding anywhere but at the end makes the
// decoding fail.
std::optional<std::uint8_t> base64Digit(char c) {
    if (ascii::isUpper(c)) return c - 'A';
    if (ascii::isLower(c)) return c - 'a' + 26;
    if (ascii::isDigit(c)) return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return std::nullopt;
}

// Standard Base64 with its padding, nothing else accepted.
std::optional<std::string> decodeBase64(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    // At most two '=' are taken as padding; a third stays among the digits and is refused.
    std::size_t padding = 0;
    while (padding < 2 && text.size() > padding && text[text.size() - 1 - padding] == '=') ++padding;
    std::string out;
    std::uint32_t bits = 0;
    int count = 0;
    for (std::size_t i = 0; i < text.size() - padding; ++i) {
        const auto digit = base64Digit(text[i]);
        if (!digit) return std::nullopt;
        // `count` is the number of low bits not yet written; older bits above them are masked off
        // on output. "TWE=" holds 19, 22 and 4: twelve bits give 'M' and leave four, six more give
        // 'a', so the result is "Ma".
        bits = (bits << 6) | *digit;
        count += 6;
        if (count >= 8) {
            count -= 8;
            out += static_cast<char>((bits >> count) & 0xFF);
        }
    }
    // A final group of one digit cannot hold a byte.
    if ((text.size() - padding) % 4 == 1) return std::nullopt;
    return out;
}

// An absent or null member is simply no value; one of another kind also clears `wellTyped`. The
// flag is never set back, so one flag can serve several calls.
std::optional<std::string> optionalText(const JSONValue& object, std::string_view key, bool& wellTyped) {
    const auto member = object[key];
    if (!member || member->isNull()) return std::nullopt;
    if (!member->stringValue()) {
        wellTyped = false;
        return std::nullopt;
    }
    return *member->stringValue();
}

}  // namespace

std::optional<double> AuthSession::claim(std::string_view name, std::string_view token) {
    const std::size_t firstDot = token.find('.');
    if (firstDot == std::string_view::npos) return std::nullopt;
    const std::string_view rest = token.substr(firstDot + 1);
    std::string payload(rest.substr(0, rest.find('.')));
    // Tokens use the URL-safe alphabet without padding, while decodeBase64 takes only the standard
    // form, so both are restored first. Six characters get two '='.
    for (char& c : payload) {
        if (c == '-') c = '+';
        if (c == '_') c = '/';
    }
    while (payload.size() % 4 != 0) payload += '=';
    const std::optional<std::string> bytes = decodeBase64(payload);
    if (!bytes) return std::nullopt;
    std::optional<JSONValue> parsed = JSONParser::parseOrNothing(*bytes);
    if (!parsed) return std::nullopt;
    const std::optional<JSONObject> object = std::move(*parsed).objectValue();
    if (!object) return std::nullopt;
    const auto member = (*object)[name];
    if (!member) return std::nullopt;
    if (const auto number = member->numberValue()) return *number;
    if (const auto flag = member->boolValue()) return *flag ? 1.0 : 0.0;
    if (const auto text = member->stringValue()) return decimal::read(*text, decimal::Edges::nearest);
    return std::nullopt;
}

JSONValue AuthSession::toJSON() const {
    JSONObject object;
    object.set("uid", uid);
    if (email) object.set("email", *email);
    if (displayName) object.set("displayName", *displayName);
    object.set("provider", provider);
    object.set("idToken", idToken);
    object.set("refreshToken", refreshToken);
    // 1,700,000,000,000 ms is saved as 1,700,000,000 - 978,307,200 = 721,692,800 s.
    object.set("expiresAt", expiresAt / 1000 - kReferenceEpochSeconds);
    object.set("emulator", emulator);
    if (photoURL) object.set("photoURL", *photoURL);
    return object;
}

std::optional<AuthSession> AuthSession::fromJSON(const JSONValue& value) {
    if (!value.isObject()) return std::nullopt;
    const auto text = [&](std::string_view key) -> std::optional<std::string> {
        const auto member = value[key];
        if (!member || !member->stringValue()) return std::nullopt;
        return *member->stringValue();
    };
    const auto uid = text("uid");
    const auto provider = text("provider");
    const auto idToken = text("idToken");
    const auto refreshToken = text("refreshToken");
    const auto expiresAt = value["expiresAt"] ? value["expiresAt"]->numberValue() : std::nullopt;
    const auto emulator = value["emulator"] ? value["emulator"]->boolValue() : std::nullopt;
    // Tests presence, not content: an empty text or a false `emulator` passes.
    if (!uid || !provider || !idToken || !refreshToken || !expiresAt || !emulator) return std::nullopt;
    bool wellTyped = true;
    // Filled by position, so the values must follow the order of the struct's fields.
    AuthSession session{*uid,
                        optionalText(value, "email", wellTyped),
                        optionalText(value, "displayName", wellTyped),
                        *provider,
                        *idToken,
                        *refreshToken,
                        (*expiresAt + kReferenceEpochSeconds) * 1000,
                        *emulator,
                        optionalText(value, "photoURL", wellTyped)};
    // Tested only after all three optional keys are read; one of a wrong kind rejects the whole
    // session.
    if (!wellTyped) return std::nullopt;
    return session;
}

}  // namespace morvane
