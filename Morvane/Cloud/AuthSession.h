#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "Morvane/JSON/JSONValue.h"

namespace morvane {

// One signed-in account. Holds secrets (the two tokens): it is saved only in the owner-only
// session file, and nothing here logs or prints it.
struct AuthSession {
    std::string uid;
    std::optional<std::string> email;
    std::optional<std::string> displayName;
    std::string provider;  // "password", or "google.com"
    std::string idToken;
    std::string refreshToken;
    double expiresAt = 0;  // milliseconds since 1970
    bool emulator = false;
    std::optional<std::string> photoURL;

    static constexpr double kRefreshMarginMs = 300'000;

    // Fewer than 300 seconds left (an expired token included).
    [[nodiscard]] bool needsRefresh(double nowMs) const { return expiresAt - nowMs < kRefreshMarginMs; }
    // The "auth_time" claim of the ID token, seconds since 1970.
    [[nodiscard]] std::optional<double> authTime() const { return claim("auth_time", idToken); }

    // A numeric claim of a token's payload: numbers as they are, true and false as 1 and 0,
    // texts read as numbers ("1700000000" -> 1.7e9); no value for anything else or a token
    // that does not decode.
    [[nodiscard]] static std::optional<double> claim(std::string_view name, std::string_view token);

    // The saved form: keys by field name, "expiresAt" in seconds since 1 January 2001, absent
    // optionals left out. Reading is strict about the six required keys and their kinds.
    [[nodiscard]] JSONValue toJSON() const;
    [[nodiscard]] static std::optional<AuthSession> fromJSON(const JSONValue& value);

    friend bool operator==(const AuthSession&, const AuthSession&) = default;
};

}  // namespace morvane
