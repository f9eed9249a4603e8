/*
 * Runs an authorization-code sign-in as one coroutine, signIn, built from small text helpers that
 * keep no state. A fresh verifier and state are drawn first; the verifier's hash and the state go
 * out in the page's address, and the browser session brings back an address that must carry the
 * same state. The code found there is then posted together with the verifier itself, and the JSON
 * answer becomes either tokens or a failure. The redirect address is kept between the two steps
 * because both must name the same one.
 */
#include "App/Web/GoogleOAuth.h"

#include <openssl/rand.h>
#include <openssl/sha.h>

#include <stdexcept>
#include <vector>

#include "Morvane/Logic/WebURL/WebURL.h"

namespace talvor {

namespace {

// Three bytes become four characters. A shorter last group is filled with zero bits and written
// without padding: one byte left gives two characters, two bytes give three.
std::string urlSafeBase64(const unsigned char* bytes, std::size_t count) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string out;
    for (std::size_t at = 0; at < count; at += 3) {
        const std::size_t left = count - at;
        std::uint32_t group = static_cast<std::uint32_t>(bytes[at]) << 16;
        if (left > 1) group |= static_cast<std::uint32_t>(bytes[at + 1]) << 8;
        if (left > 2) group |= bytes[at + 2];
        out += kAlphabet[group >> 18 & 63];
        out += kAlphabet[group >> 12 & 63];
        if (left > 1) out += kAlphabet[group >> 6 & 63];
        if (left > 2) out += kAlphabet[group & 63];
    }
    return out;
}

using morvane::WebURL::percentEncode;
using morvane::WebURL::PercentEncodeSet;

// What a URL's query keeps as it is in an item's name or value.
constexpr PercentEncodeSet kQueryItem = PercentEncodeSet::keeping("-._~!$'()*,;:@/?");
// A form body keeps the letters and digits alone.
constexpr PercentEncodeSet kFormValue = PercentEncodeSet::keeping("");

// A query item as a browser reads it: a broken escape stays as written.
std::string percentDecoded(std::string_view text) {
    return *morvane::WebURL::percentDecode(text, morvane::WebURL::BrokenEscape::keep);
}

// The false marks this as a failure rather than a cancellation, so the page is given the text.
GoogleSignIn::Failure badResponse(const std::string& message) {
    return {false, GoogleOAuth::kBadResponse + message};
}

}  // namespace

// The returned function shares ownership of the client, which therefore lives as long as any copy
// of that function.
std::function<morvane::Task<morvane::HTTPResponse>(morvane::HTTPRequest)> GoogleOAuth::tokenSender() {
    auto client = std::make_shared<morvane::HTTPClient>(morvane::HTTPClient::sharedSession(), std::chrono::seconds(60));
    return [client](morvane::HTTPRequest request) { return client->raw(std::move(request)); };
}

// signIn passes the client secret through this check too, so an unexpanded secret is left out of
// the token request instead of being sent as text.
std::optional<std::string> GoogleOAuth::clientID(const std::optional<std::string>& property) {
    if (!property || property->empty() || property->find("$(") != std::string::npos) return std::nullopt;
    return property;
}

// Base64 of `count` bytes is never shorter than `count` characters, so the cut always has enough:
// 64 bytes give 86 characters, of which 64 are kept.
std::string GoogleOAuth::randomURLSafe(std::size_t count) {
    std::vector<unsigned char> bytes(count);
    // A failed generator throws, because the buffer would otherwise still hold zeros and give a
    // predictable verifier or state.
    if (count > 0 && RAND_bytes(bytes.data(), static_cast<int>(count)) != 1)
        throw std::runtime_error("The secure random generator failed.");
    return urlSafeBase64(bytes.data(), bytes.size()).substr(0, count);
}

std::string GoogleOAuth::codeChallenge(std::string_view verifier) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(verifier.data()), verifier.size(), digest);
    // The 32 bytes of the digest become 43 characters.
    return urlSafeBase64(digest, sizeof digest);
}

// Item names are fixed plain words and go in as they are; values are encoded, so that a "&", "="
// or "#" in one cannot end it or start another item.
std::string GoogleOAuth::authorizationURL(const Provider& provider, std::string_view clientID,
                                          std::string_view redirectURI, std::string_view challenge,
                                          std::string_view state) {
    const std::pair<const char*, std::string_view> items[] = {
        {"client_id", clientID},
        {"redirect_uri", redirectURI},
        {"response_type", "code"},
        {"scope", "openid email profile"},
        {"code_challenge", challenge},
        {"code_challenge_method", "S256"},
        {"state", state},
        {"prompt", "select_account"},
    };
    std::string url = provider.accountHost + "/o/oauth2/v2/auth";
    char separator = '?';
    for (const auto& [name, value] : items) {
        url += separator;
        url += name;
        url += '=';
        url += percentEncode(value, kQueryItem);
        separator = '&';
    }
    return url;
}

// `verifier` must be the text whose challenge went into the authorization address, and
// `redirectURI` the same address as there, or the provider refuses the code.
std::string GoogleOAuth::tokenBody(std::string_view code, std::string_view clientID, std::string_view verifier,
                                   std::string_view redirectURI, const std::optional<std::string>& clientSecret) {
    std::string body = "code=" + percentEncode(code, kFormValue) + "&client_id=" + percentEncode(clientID, kFormValue) +
                       "&code_verifier=" + percentEncode(verifier, kFormValue) +
                       "&redirect_uri=" + percentEncode(redirectURI, kFormValue) + "&grant_type=authorization_code";
    if (clientSecret) body += "&client_secret=" + percentEncode(*clientSecret, kFormValue);
    return body;
}

// Names are compared after decoding, and the first match decides: "?code&code=x" gives none for
// "code", because its first item has no "=".
std::optional<std::string> GoogleOAuth::queryItem(std::string_view url, std::string_view name) {
    const std::size_t question = url.find('?');
    if (question == std::string_view::npos) return std::nullopt;
    std::string_view query = url.substr(question + 1);
    // The fragment is cut off first, so that it does not become part of the last value. Without a
    // "#" the find gives npos, and substr keeps the whole query.
    query = query.substr(0, query.find('#'));
    while (true) {
        const std::size_t amp = query.find('&');
        const std::string_view item = query.substr(0, amp);
        const std::size_t equals = item.find('=');
        if (percentDecoded(item.substr(0, equals)) == name) {
            if (equals == std::string_view::npos) return std::nullopt;
            return percentDecoded(item.substr(equals + 1));
        }
        if (amp == std::string_view::npos) return std::nullopt;
        query = query.substr(amp + 1);
    }
}

morvane::Task<GoogleSignIn::Result> GoogleOAuth::signIn() {
    const std::optional<std::string> client = clientID(deps_.clientIDProperty);
    if (!client) co_return Failure{false, kNotConfigured};
    // PKCE allows a verifier of 43 to 128 characters, so this length must stay within that range.
    const std::string verifier = deps_.random(64);
    const std::string state = deps_.random(24);
    std::string redirectURI;
    // Named, not temporaries of the co_await: g++ 12 copies such a lambda's captures bytewise.
    std::function<std::string(const std::string&)> pageURL = [&](const std::string& redirect) {
        // The session hands over the redirect address only when it asks for the page, so it is
        // stored here for the token request. The captured locals live in the coroutine's frame,
        // which outlasts the wait below.
        redirectURI = redirect;
        return authorizationURL(deps_.provider, *client, redirectURI, codeChallenge(verifier), state);
    };
    // Only a return with this sign-in's state ends the wait: a forged one cannot end it first.
    std::function<bool(const std::string&)> isReturn = [state](const std::string& url) {
        return queryItem(url, "state") == state;
    };
    const BrowserSession::Outcome outcome =
        co_await deps_.browser.authenticate(std::move(pageURL), std::move(isReturn));
    switch (outcome.kind) {
        case BrowserSession::Outcome::Kind::callback:
            break;
        case BrowserSession::Outcome::Kind::cancelled:
            co_return Failure{true, kCancelled};
        case BrowserSession::Outcome::Kind::failed:
            co_return Failure{false, outcome.error};
        case BrowserSession::Outcome::Kind::cannotStart:
            co_return badResponse("The browser couldn't open.");
    }
    const std::optional<std::string> returnedState = queryItem(outcome.url, "state");
    // This holds whatever the session did with isReturn: no code is exchanged without a matching
    // state. It comes before the error item is read, so that the text of a foreign return is not
    // shown.
    if (!returnedState || *returnedState != state) co_return badResponse("State mismatch.");
    if (const auto error = queryItem(outcome.url, "error")) co_return badResponse(*error);
    const std::optional<std::string> code = queryItem(outcome.url, "code");
    if (!code) co_return badResponse("No code.");

    morvane::HTTPRequest request{deps_.provider.tokenHost + "/token", "POST"};
    request.setHeader("Content-Type", "application/x-www-form-urlencoded");
    request.body = tokenBody(*code, *client, verifier, redirectURI, clientID(deps_.clientSecretProperty));
    std::int64_t status = 0;
    std::string body;
    std::optional<std::string> transportError;
    try {
        morvane::HTTPResponse response = co_await deps_.send(std::move(request));
        status = response.status;
        body = std::move(response.body);
    } catch (const morvane::HTTPClient::Failure& failure) {
        // A refusal with a status goes on to the JSON reading below, where the provider's own
        // explanation can be found. Without a status there is no answer to read, and the
        // transport's text is the result.
        if (const auto* answered = failure.status()) {
            // The refusal's body, which the client keeps as the message.
            status = answered->status;
            body = answered->message;
        } else {
            transportError = failure.what();
        }
    } catch (const std::exception& error) {
        transportError = error.what();
    }
    if (transportError) co_return Failure{false, *transportError};
    // A body that is not a JSON object counts as an empty one, so the lookups find nothing and the
    // fixed message is used.
    const morvane::JSONObject answer = morvane::HTTPClient::jsonObject(body).value_or(morvane::JSONObject());
    auto textOf = [&](std::string_view key) -> std::optional<std::string> {
        auto value = answer[key];
        if (!value || !value->stringValue()) return std::nullopt;
        return std::string(*value->stringValue());
    };
    // The ID token is required, while a missing access token becomes an empty string. A 200
    // without an ID token falls through to the failure below.
    if (status == 200) {
        if (auto idToken = textOf("id_token")) co_return Tokens{*idToken, textOf("access_token").value_or("")};
    }
    // The most detailed text wins: the description, then the error code, then the fixed words. An
    // answer holding only "invalid_grant" as its error gives "Google sign-in didn't complete.
    // invalid_grant".
    co_return badResponse(textOf("error_description").value_or(textOf("error").value_or("Token exchange failed.")));
}

}  // namespace talvor
