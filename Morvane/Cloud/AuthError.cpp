/*
 * Translates the service's error codes into AuthError values through constant tables. from()
 * splits the service's text, finds or derives a JS code and hands both codes to sdk(), which picks
 * the explanation and the user's message; network() goes through sdk() too, so the texts are put
 * together in one place. isSignedOut() tests the service's code and not the JS code, so from() has
 * to pass that code on unchanged.
 */
#include "Morvane/Cloud/AuthError.h"

#include <algorithm>
#include <array>
#include <utility>

#include "Morvane/JSON/JS.h"
#include "Morvane/JSON/Text.h"

namespace morvane {

namespace {

using Row = std::pair<std::string_view, std::string_view>;

// Needs a row only where derivedJSCode would give another name: WEAK_PASSWORD has none and becomes
// "weak-password". Several service codes share one JS code, so the mapping cannot be reversed and
// the error keeps both.
constexpr std::array kServerMap = {
    Row{"CREDENTIAL_MISMATCH", "custom-token-mismatch"},
    Row{"MISSING_CUSTOM_TOKEN", "internal-error"},
    Row{"INVALID_IDENTIFIER", "invalid-email"},
    Row{"MISSING_CONTINUE_URI", "internal-error"},
    Row{"INVALID_PASSWORD", "wrong-password"},
    Row{"MISSING_PASSWORD", "missing-password"},
    Row{"INVALID_LOGIN_CREDENTIALS", "invalid-credential"},
    Row{"EMAIL_EXISTS", "email-already-in-use"},
    Row{"PASSWORD_LOGIN_DISABLED", "operation-not-allowed"},
    Row{"INVALID_IDP_RESPONSE", "invalid-credential"},
    Row{"INVALID_PENDING_TOKEN", "invalid-credential"},
    Row{"FEDERATED_USER_ID_ALREADY_LINKED", "credential-already-in-use"},
    Row{"MISSING_REQ_TYPE", "internal-error"},
    Row{"EMAIL_NOT_FOUND", "user-not-found"},
    Row{"RESET_PASSWORD_EXCEED_LIMIT", "too-many-requests"},
    Row{"EXPIRED_OOB_CODE", "expired-action-code"},
    Row{"INVALID_OOB_CODE", "invalid-action-code"},
    Row{"MISSING_OOB_CODE", "internal-error"},
    Row{"CREDENTIAL_TOO_OLD_LOGIN_AGAIN", "requires-recent-login"},
    Row{"INVALID_ID_TOKEN", "invalid-user-token"},
    Row{"TOKEN_EXPIRED", "user-token-expired"},
    Row{"USER_NOT_FOUND", "user-token-expired"},
    Row{"TOO_MANY_ATTEMPTS_TRY_LATER", "too-many-requests"},
    Row{"PASSWORD_DOES_NOT_MEET_REQUIREMENTS", "password-does-not-meet-requirements"},
    Row{"INVALID_TEMPORARY_PROOF", "invalid-credential"},
    Row{"ADMIN_ONLY_OPERATION", "admin-restricted-operation"},
    Row{"BLOCKING_FUNCTION_ERROR_RESPONSE", "internal-error"},
};

// Keyed by JS code. A code without a row, such as "expired-action-code", reads "Firebase: Error
// (auth/expired-action-code)." unless the service sent a text of its own.
constexpr std::array kSDKText = {
    Row{"invalid-credential", "The supplied auth credential is incorrect, malformed or has expired."},
    Row{"user-not-found", "There is no user record corresponding to this identifier. The user may have been deleted."},
    Row{"wrong-password", "The password is invalid or the user does not have a password."},
    Row{"email-already-in-use", "The email address is already in use by another account."},
    Row{"invalid-email", "The email address is badly formatted."},
    Row{"weak-password", "The password must be 6 characters long or more."},
    Row{"missing-password", "A non-empty password must be provided"},  // no full stop, as the library has it
    Row{"too-many-requests", "We have blocked all requests from this device due to unusual activity. Try again later."},
    Row{"user-disabled", "The user account has been disabled by an administrator."},
    Row{"operation-not-allowed",
        "The given sign-in provider is disabled for this Firebase project. Enable it in the Firebase console, under "
        "the sign-in method tab of the Auth section."},
    Row{"requires-recent-login",
        "This operation is sensitive and requires recent authentication. Log in again before retrying this request."},
    Row{"user-token-expired", "The user's credential is no longer valid. The user must sign in again."},
    Row{"invalid-user-token",
        "This user's credential isn't valid for this project. This can happen if the user's token has been tampered "
        "with, or if the user isn't for the project associated with this API key."},
    Row{"internal-error", "An internal AuthError has occurred."},
    Row{"network-request-failed",
        "A network AuthError (such as timeout, interrupted connection or unreachable host) has occurred."},
    Row{"user-mismatch", "The supplied credentials do not correspond to the previously signed in user."},
    Row{"credential-already-in-use", "This credential is already associated with a different user account."},
    Row{"admin-restricted-operation", "This operation is restricted to administrators only."},
    Row{"popup-closed-by-user", "The popup has been closed by the user before finalizing the operation."},
};

// A row here changes only `message`; `sdkMessage` keeps the longer text. A code without a row
// shows the user the whole `sdkMessage`.
constexpr std::array kFriendly = {
    Row{"user-not-found", "No account found with that email."},
    Row{"wrong-password", "Incorrect password."},
    Row{"email-already-in-use", "An account with that email already exists."},
    Row{"weak-password", "Password must be at least 6 characters."},
    Row{"invalid-email", "Please enter a valid email address."},
    Row{"too-many-requests", "Too many attempts. Please try again later."},
    Row{"popup-closed-by-user", "Sign-in cancelled."},
    Row{"network-request-failed", "Network error. Check your connection."},
};

// The first matching row wins. The view returned points at a string literal, so it stays valid
// even when the table is a local one, as in from().
template <std::size_t N>
std::optional<std::string_view> lookUp(const std::array<Row, N>& table, std::string_view key) {
    const auto found = std::find_if(table.begin(), table.end(), [key](const Row& row) { return row.first == key; });
    return found == table.end() ? std::nullopt : std::optional(found->second);
}

// Lower case, every run of underscores and white space one hyphen: "SOME_NEW CODE" -> "some-new-code".
std::string derivedJSCode(std::string_view serviceCode) {
    const std::string lower = text::toLower(serviceCode);
    std::string out;
    bool inRun = false;
    // The loop has no step of its own: nextScalar moves `i` on, so `start` to `i` spans the bytes
    // of one character and a multi-byte one is copied whole.
    for (std::size_t i = 0; i < lower.size();) {
        const std::size_t start = i;
        const char32_t scalar = text::nextScalar(lower, i);
        const bool separator = scalar == U'_' || JS::jsWhitespace(scalar);
        if (separator) {
            // Only the first separator of a run writes a hyphen. Runs at the ends count too: "_A"
            // gives "-a".
            if (!inRun) out += '-';
        } else {
            out.append(lower, start, i - start);
        }
        inRun = separator;
    }
    return out;
}

}  // namespace

// With "weak-password" and the custom text "Password should be at least 6 characters",
// `sdkMessage` is "Firebase: Password should be at least 6 characters (auth/weak-password)." while
// `message` is the row of kFriendly.
AuthError AuthError::sdk(std::string_view jsCode, std::optional<std::string> serverCode,
                         std::optional<std::string> customText) {
    std::string explanation =
        customText ? std::move(*customText) : std::string(lookUp(kSDKText, jsCode).value_or("Error"));
    std::string sdkMessage = "Firebase: " + explanation + " (auth/" + std::string(jsCode) + ").";
    // Without a friendly row `sdkMessage` is copied here, not moved, because it is still needed
    // for its own field below.
    std::string message = lookUp(kFriendly, jsCode) ? std::string(*lookUp(kFriendly, jsCode)) : sdkMessage;
    return AuthError(serverCode ? std::move(*serverCode) : std::string(jsCode), std::string(jsCode),
                     std::move(sdkMessage), std::move(message));
}

// Only the text between the first and second separator becomes the detail: "A : b : c" gives code
// "A" and detail "b". Without a separator the whole text is the code and the detail stays absent.
// "A : " gives a detail that is empty but present, which keeps the library's text out.
AuthError AuthError::from(std::string_view serviceText) {
    constexpr std::string_view kSeparator = " : ";
    const std::size_t first = serviceText.find(kSeparator);
    const std::string serviceCode(serviceText.substr(0, first));
    std::optional<std::string> detail;
    if (first != std::string_view::npos) {
        const std::string_view rest = serviceText.substr(first + kSeparator.size());
        detail = std::string(rest.substr(0, rest.find(kSeparator)));
    }
    // Looked up before the server map because these codes drop the service's detail and take the
    // library's text instead. The server map gives the first two the same JS codes, but on that
    // path the detail would replace the text.
    constexpr std::array kFixed = {
        Row{"FEDERATED_USER_ID_ALREADY_LINKED", "credential-already-in-use"},
        Row{"EMAIL_EXISTS", "email-already-in-use"},
        Row{"USER_DISABLED", "user-disabled"},
    };
    if (const auto fixed = lookUp(kFixed, serviceCode)) return sdk(*fixed, serviceCode);
    const auto mapped = lookUp(kServerMap, serviceCode);
    const std::string jsCode = mapped ? std::string(*mapped) : derivedJSCode(serviceCode);
    return sdk(jsCode, serviceCode, std::move(detail));
}

// Built on the first call and kept until the program ends, so the reference may be held. Its
// `message` is the friendly "Network error. Check your connection.".
const AuthError& AuthError::network() {
    static const AuthError error = sdk("network-request-failed", "NETWORK");
    return error;
}

// An exact comparison with the service's code, which from() has already parted from its detail, so
// "TOKEN_EXPIRED : x" counts as well. "NETWORK" is not in the list: an unreachable service does
// not mean that the account is signed out.
bool AuthError::isSignedOut() const {
    constexpr std::array<std::string_view, 6> kSignedOut = {"TOKEN_EXPIRED",    "INVALID_REFRESH_TOKEN",
                                                            "INVALID_ID_TOKEN", "USER_NOT_FOUND_FOR_TOKEN",
                                                            "USER_DISABLED",    "USER_NOT_FOUND"};
    return std::find(kSignedOut.begin(), kSignedOut.end(), code) != kSignedOut.end();
}

}  // namespace morvane
