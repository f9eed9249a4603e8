#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Morvane/Cloud/AuthSession.h"
#include "Morvane/Cloud/FirebaseConfig.h"
#include "Morvane/Cloud/HTTPClient.h"
#include "Morvane/JSON/JSONObject.h"
#include "Morvane/Runtime/Task.h"

namespace morvane {

// The identity service's REST calls and the secure-token refresh. Holds no changing state:
// any number of calls may run at once.
//
// Failures: an answer outside 2xx becomes AuthError::from of the service's message
// ("EMAIL_EXISTS"), an unreachable service AuthError::network(), a success answer without
// tokens or account the "BAD_RESPONSE" error; other transport errors pass unchanged.
class FirebaseAuthREST {
public:
    // Milliseconds since 1970; tests pass a settable clock.
    using Clock = std::function<double()>;
    static constexpr const char* kGoogleProvider = "google.com";

    explicit FirebaseAuthREST(FirebaseConfig config, HTTPClient http = HTTPClient(), Clock now = systemClock());

    [[nodiscard]] const FirebaseConfig& config() const noexcept { return config_; }
    [[nodiscard]] double now() const { return now_(); }
    [[nodiscard]] static Clock systemClock();

    [[nodiscard]] Task<AuthSession> signIn(std::string email, std::string password) const;
    // A display name that is not blank after trimming is set with a second call; when that
    // fails, the whole sign-up fails although the account exists.
    [[nodiscard]] Task<AuthSession> signUp(std::string email, std::string password,
                                           std::optional<std::string> displayName = std::nullopt) const;
    [[nodiscard]] Task<AuthSession> signInWithGoogle(std::string idToken,
                                                     std::optional<std::string> accessToken = std::nullopt) const;
    [[nodiscard]] Task<void> deleteAccount(std::string idToken) const;
    // The account, tokens and expiry come from the answer; e-mail, name and picture stay.
    [[nodiscard]] Task<AuthSession> refresh(AuthSession session) const;

    // The session a success answer describes, in either naming (camelCase identity answers,
    // snake_case token answers); throws the "BAD_RESPONSE" AuthError when the tokens or the
    // account are missing.
    [[nodiscard]] AuthSession readSession(const JSONObject& answer, std::string provider,
                                          std::optional<std::string> fallbackEmail) const;

private:
    [[nodiscard]] Task<JSONObject> call(std::string name, JSONObject body) const;

    FirebaseConfig config_;
    HTTPClient http_;
    Clock now_;
};

// Each byte of `text` that is not an ASCII letter or digit as "%" and two upper-case
// hexadecimal digits: "a/b c" -> "a%2Fb%20c".
[[nodiscard]] std::string formEncoded(std::string_view text);

}  // namespace morvane
