#pragma once

#include <chrono>

#include "Platform/BrowserSession.h"
#include "Platform/DefaultBrowser.h"
#include "Platform/LoopbackListener.h"
#include "Platform/SignInWindow.h"

namespace talvor {

// The sign-in page in the student's default browser, which the provider sends back to a
// listener on the loopback (RFC 8252, section 7.3) that waits for the one return the caller
// accepts. The program's own window says to continue in the browser; its Cancel, or no
// accepted return within the time limit, cancels.
class LoopbackBrowserSession final : public BrowserSession {
public:
    static constexpr const char* kPath = "/oauthredirect";
    static constexpr std::chrono::minutes kTimeLimit{5};

    LoopbackBrowserSession(LoopbackListener& listener, DefaultBrowser& browser, SignInWindow& window)
        : listener_(listener), browser_(browser), window_(window) {}

    morvane::Task<Outcome> authenticate(std::function<std::string(const std::string& redirectURI)> pageURL,
                                        std::function<bool(const std::string& url)> isReturn) override;
    void bringForward() override;

private:
    LoopbackListener& listener_;
    DefaultBrowser& browser_;
    SignInWindow& window_;
    bool running_ = false;
};

}  // namespace talvor
