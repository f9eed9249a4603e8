#pragma once

#include <exception>
#include <optional>
#include <string>
#include <string_view>

namespace morvane {

// A refused or unusable identity or token call, in the words of the service's web client
// library: "EMAIL_EXISTS" -> jsCode "email-already-in-use", sdkMessage "Firebase: The email
// address is already in use by another account. (auth/email-already-in-use).", message "An
// account with that email already exists.". what() is `message`, the text for the user.
class AuthError : public std::exception {
public:
    AuthError(std::string code, std::string jsCode, std::string sdkMessage, std::string message)
        : code(std::move(code)),
          jsCode(std::move(jsCode)),
          sdkMessage(std::move(sdkMessage)),
          message(std::move(message)) {}

    // The explanatory text is `customText` when given (even empty), else the library's text
    // for `jsCode`, else "Error"; `code` is `serverCode` when given, else `jsCode`.
    [[nodiscard]] static AuthError sdk(std::string_view jsCode, std::optional<std::string> serverCode = std::nullopt,
                                       std::optional<std::string> customText = std::nullopt);
    // From the service's error text: "WEAK_PASSWORD : Password should be at least 6 characters".
    [[nodiscard]] static AuthError from(std::string_view serviceText);
    // The service could not be reached: code "NETWORK".
    [[nodiscard]] static const AuthError& network();

    // The refresh token no longer stands for a signed-in account.
    [[nodiscard]] bool isSignedOut() const;

    [[nodiscard]] const char* what() const noexcept override { return message.c_str(); }
    friend bool operator==(const AuthError& a, const AuthError& b) {
        return a.code == b.code && a.jsCode == b.jsCode && a.sdkMessage == b.sdkMessage && a.message == b.message;
    }

    std::string code;        // the service's own code, "NETWORK" or "BAD_RESPONSE"
    std::string jsCode;      // without the "auth/" prefix
    std::string sdkMessage;  // "Firebase: <text> (auth/<jsCode>)."
    std::string message;
};

}  // namespace morvane
