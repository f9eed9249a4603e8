/*
 * Turns sign-in, sign-up, account deletion and token refresh into HTTP requests and their answers
 * into AuthSession values. The JSON calls go through call(), which posts the body with the API key
 * in the address and rewrites failures as AuthError; refresh() sends a form instead and rewrites
 * failures the same way. Answers that carry a session end in readSession, which accepts both
 * naming styles and works out the expiry from the clock. signUp may need a second request, made
 * with the ID token from the first.
 */
#include "Morvane/Cloud/FirebaseAuthREST.h"

#include <chrono>
#include <exception>

#include "Morvane/Cloud/AuthError.h"
#include "Morvane/JSON/ASCII.h"
#include "Morvane/JSON/DecimalText.h"
#include "Morvane/JSON/JS.h"

namespace morvane {

namespace {

// Stands in when the answer's lifetime is a text that does not read as a number.
constexpr double kDefaultLifetimeSeconds = 3600;

// A member that is missing and one that is not text look the same to the caller: no value. An
// "expiresIn" sent as a number therefore counts as absent.
std::optional<std::string> textMember(const JSONObject& object, std::string_view key) {
    const auto member = object[key];
    if (!member || !member->stringValue()) return std::nullopt;
    return *member->stringValue();
}

std::optional<std::string> textMember(const JSONObject& object, std::string_view key, std::string_view otherKey) {
    if (auto found = textMember(object, key)) return found;
    return textMember(object, otherKey);
}

// The identity service's failures in the words of AuthError; everything else unchanged.
std::exception_ptr translated(std::exception_ptr failure) {
    // Rethrowing is how the type behind an exception_ptr can be examined. Whatever is not an
    // HTTPClient::Failure comes back as the same pointer, so its type and content survive.
    try {
        std::rethrow_exception(failure);
    } catch (const HTTPClient::Failure& error) {
        // Offline is settled first, because the next line reads the status that an answered
        // request left.
        if (error.isOffline()) return std::make_exception_ptr(AuthError::network());
        return std::make_exception_ptr(AuthError::from(error.status()->message));
    } catch (...) {
        return failure;
    }
}

}  // namespace

std::string formEncoded(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        if (ascii::isAlphanumeric(c)) {
            out += c;
        } else {
            // The cast keeps bytes above 0x7F from turning negative where char is signed: the two
            // bytes of "é" become "%C3%A9".
            ascii::appendPercentEscape(out, static_cast<unsigned char>(c));
        }
    }
    return out;
}

FirebaseAuthREST::FirebaseAuthREST(FirebaseConfig config, HTTPClient http, Clock now)
    : config_(std::move(config)), http_(std::move(http)), now_(std::move(now)) {}

FirebaseAuthREST::Clock FirebaseAuthREST::systemClock() {
    return [] {
        using namespace std::chrono;
        // Milliseconds since 1970 are far below 2^53, so the double holds them exactly.
        return static_cast<double>(duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
    };
}

// Needs both tokens and the account id; the other members are optional. The provider is taken from
// the caller, and so is the e-mail when the answer has none.
AuthSession FirebaseAuthREST::readSession(const JSONObject& answer, std::string provider,
                                          std::optional<std::string> fallbackEmail) const {
    auto idToken = textMember(answer, "idToken", "id_token");
    auto refreshToken = textMember(answer, "refreshToken", "refresh_token");
    auto uid = textMember(answer, "localId", "user_id");
    // Has to come before the session is built, which dereferences all three.
    if (!idToken || !refreshToken || !uid) throw AuthError::from("BAD_RESPONSE");
    const std::string lifetimeText = textMember(answer, "expiresIn", "expires_in").value_or("3600");
    const double lifetime = decimal::read(lifetimeText, decimal::Edges::nearest).value_or(kDefaultLifetimeSeconds);
    auto email = textMember(answer, "email");
    // The expiry is an absolute time in milliseconds while the service gives a lifetime in
    // seconds: "3600" becomes now() + 3,600,000.
    return AuthSession{std::move(*uid),
                       email ? std::move(email) : std::move(fallbackEmail),
                       textMember(answer, "displayName"),
                       std::move(provider),
                       std::move(*idToken),
                       std::move(*refreshToken),
                       now() + lifetime * 1000,
                       config_.isEmulator(),
                       std::nullopt};
}

Task<JSONObject> FirebaseAuthREST::call(std::string name, JSONObject body) const {
    std::exception_ptr failure;
    try {
        co_return co_await http_.postJSON(config_.identityToolkit() + "/" + name + "?key=" + config_.apiKey,
                                          std::move(body));
    } catch (...) {
        failure = translated(std::current_exception());
    }
    // Reached only after a failure, since the try block returns the answer on success.
    std::rethrow_exception(failure);
}

Task<AuthSession> FirebaseAuthREST::signIn(std::string email, std::string password) const {
    // The e-mail is not moved into the body: it is needed again below as the fallback for an
    // answer without one.
    JSONObject body{{"email", email}, {"password", password}, {"returnSecureToken", true}};
    const JSONObject answer = co_await call("accounts:signInWithPassword", std::move(body));
    co_return readSession(answer, "password", std::move(email));
}

Task<AuthSession> FirebaseAuthREST::signUp(std::string email, std::string password,
                                           std::optional<std::string> displayName) const {
    JSONObject body{{"email", email}, {"password", password}, {"returnSecureToken", true}};
    const JSONObject answer = co_await call("accounts:signUp", std::move(body));
    // From here on the account exists at the service, whatever becomes of the display name.
    AuthSession session = readSession(answer, "password", std::move(email));
    const std::string name = displayName ? JS::trim(*displayName) : std::string();
    // No name, an empty one and one of blanks only all end here, with a single request made.
    if (name.empty()) co_return session;
    JSONObject update{{"idToken", session.idToken}, {"displayName", name}, {"returnSecureToken", true}};
    const JSONObject updated = co_await call("accounts:update", std::move(update));
    // The update may issue new tokens. Each replaces the old one only if the answer has it, so an
    // answer without tokens leaves the session usable.
    if (auto idToken = textMember(updated, "idToken")) session.idToken = std::move(*idToken);
    if (auto refreshToken = textMember(updated, "refreshToken")) session.refreshToken = std::move(*refreshToken);
    // The session gets the trimmed name that was sent, not what the answer says.
    session.displayName = name;
    co_return session;
}

Task<AuthSession> FirebaseAuthREST::signInWithGoogle(std::string idToken,
                                                     std::optional<std::string> accessToken) const {
    // The tokens are form-encoded: an "&" in one would otherwise add fields of its own.
    std::string credential = "id_token=" + formEncoded(idToken) + "&providerId=" + kGoogleProvider;
    if (accessToken) credential += "&access_token=" + formEncoded(*accessToken);
    JSONObject body{{"postBody", credential},
                    {"requestUri", "http://localhost"},
                    {"returnIdpCredential", true},
                    {"returnSecureToken", true}};
    const JSONObject answer = co_await call("accounts:signInWithIdp", std::move(body));
    // There is no e-mail to fall back on here, so the session has none when the answer brings
    // none.
    AuthSession session = readSession(answer, kGoogleProvider, std::nullopt);
    // "displayName" wins; "fullName" only fills the gap.
    if (!session.displayName) session.displayName = textMember(answer, "fullName");
    session.photoURL = textMember(answer, "photoUrl");
    co_return session;
}

Task<void> FirebaseAuthREST::deleteAccount(std::string idToken) const {
    JSONObject body{{"idToken", idToken}};
    // The answer's content is not looked at: returning without an exception is the success.
    co_await call("accounts:delete", std::move(body));
}

Task<AuthSession> FirebaseAuthREST::refresh(AuthSession session) const {
    // The token endpoint takes a form, not JSON, hence a raw request with its own content type.
    // The refresh token is escaped so that a "/" or "&" in it stays part of the value.
    HTTPRequest request{config_.secureToken() + "/token?key=" + config_.apiKey,
                        "POST",
                        {{"Content-Type", "application/x-www-form-urlencoded"}},
                        "grant_type=refresh_token&refresh_token=" + formEncoded(session.refreshToken)};
    std::exception_ptr failure;
    JSONObject answer;
    try {
        const HTTPResponse response = co_await http_.raw(std::move(request));
        // A body that is no JSON object becomes an empty object, which readSession then reports as
        // "BAD_RESPONSE".
        answer = HTTPClient::jsonObject(response.body).value_or(JSONObject());
    } catch (...) {
        failure = translated(std::current_exception());
    }
    if (failure) std::rethrow_exception(failure);
    AuthSession fresh = readSession(answer, session.provider, session.email);
    // Whatever profile readSession found is replaced by the old session's, even by an absent
    // value. The strings are moved only now because the request and readSession needed the old
    // session intact.
    fresh.email = std::move(session.email);
    fresh.displayName = std::move(session.displayName);
    fresh.photoURL = std::move(session.photoURL);
    co_return fresh;
}

}  // namespace morvane
