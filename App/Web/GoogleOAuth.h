#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "App/Web/GoogleSignIn.h"
#include "Morvane/Cloud/HTTPClient.h"
#include "Platform/BrowserSession.h"

namespace talvor {

// Google's authorization-code flow for native programs with PKCE (S256): the provider's page
// in the student's browser, which comes back to the loopback, then the code exchanged for
// tokens (the provider refuses sign-in inside a program's own web view). The verifier, the code and the
// tokens are never logged or kept. One sign-in per object.
class GoogleOAuth final : public GoogleSignIn {
public:
    // The provider's fixed values; tests point the hosts at the loopback.
    struct Provider {
        std::string accountHost = "https://accounts.google.com";
        std::string tokenHost = "https://oauth2.googleapis.com";
    };
    struct Dependencies {
        // The program's "GoogleOAuthClientID" property, as built.
        std::optional<std::string> clientIDProperty;
        BrowserSession& browser;
        // Sends the token request: answers a 2xx response, throws HTTPClient's failures.
        std::function<morvane::Task<morvane::HTTPResponse>(morvane::HTTPRequest)> send = tokenSender();
        Provider provider{};
        std::function<std::string(std::size_t count)> random = randomURLSafe;
        // The program's "GoogleOAuthClientSecret" property: Google's desktop clients come with
        // one, which its token endpoint asks for (it is not a secret in a program handed out).
        std::optional<std::string> clientSecretProperty = std::nullopt;
    };

    static constexpr const char* kNotConfigured =
        "Google sign-in isn't set up in this build yet. Sign in with email, or see README for the one-time setup.";
    static constexpr const char* kCancelled = "Sign-in cancelled.";
    static constexpr const char* kBadResponse = "Google sign-in didn't complete. ";

    explicit GoogleOAuth(Dependencies dependencies) : deps_(std::move(dependencies)) {}

    // One sign-in per "google" message: the bridge's `makeGoogleSignIn`.
    [[nodiscard]] static std::function<std::shared_ptr<GoogleSignIn>()> factory(
        std::optional<std::string> clientIDProperty, std::optional<std::string> clientSecretProperty,
        BrowserSession& browser) {
        return [clientIDProperty, clientSecretProperty, &browser] {
            return std::make_shared<GoogleOAuth>(Dependencies{.clientIDProperty = clientIDProperty,
                                                              .browser = browser,
                                                              .clientSecretProperty = clientSecretProperty});
        };
    }

    morvane::Task<Result> signIn() override;
    void bringForward() override { deps_.browser.bringForward(); }

    // The core's HTTP client on the shared connections, with a 60 s time-out.
    [[nodiscard]] static std::function<morvane::Task<morvane::HTTPResponse>(morvane::HTTPRequest)> tokenSender();
    // None when absent, empty or a build variable never expanded ("$(...)").
    [[nodiscard]] static std::optional<std::string> clientID(const std::optional<std::string>& property);
    // `count` characters of the URL-safe Base64 alphabet from the secure generator.
    [[nodiscard]] static std::string randomURLSafe(std::size_t count);
    // URL-safe Base64 of the verifier's SHA-256, without padding.
    [[nodiscard]] static std::string codeChallenge(std::string_view verifier);
    [[nodiscard]] static std::string authorizationURL(const Provider& provider, std::string_view clientID,
                                                      std::string_view redirectURI, std::string_view challenge,
                                                      std::string_view state);
    // `clientSecret`, when there is one, goes last.
    [[nodiscard]] static std::string tokenBody(std::string_view code, std::string_view clientID,
                                               std::string_view verifier, std::string_view redirectURI,
                                               const std::optional<std::string>& clientSecret = std::nullopt);
    // The value of the first query item of that name; none when absent or without a value.
    [[nodiscard]] static std::optional<std::string> queryItem(std::string_view url, std::string_view name);

private:
    Dependencies deps_;
};

}  // namespace talvor
