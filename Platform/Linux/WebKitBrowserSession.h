#pragma once

#include <functional>

#include <webkit2/webkit2.h>

#include "Platform/BrowserSession.h"

namespace talvor {

// The sign-in page in a small WebKitGTK window over the main one, sharing the main view's
// website data (its stored sign-ins), so the student may already be signed in. Every
// navigation, redirects included, is checked: the first to the callback scheme ends the
// session with its address and closes the window; closing the window cancels. Main loop only.
class WebKitBrowserSession final : public BrowserSession {
public:
    // `mainView`: the view whose website data the window shares; `parent`: the window it opens
    // over (none: on its own).
    WebKitBrowserSession(std::function<WebKitWebView*()> mainView, std::function<GtkWindow*()> parent)
        : mainView_(std::move(mainView)), parent_(std::move(parent)) {}

    morvane::Task<Outcome> authenticate(std::string url, std::string callbackScheme) override;

private:
    std::function<WebKitWebView*()> mainView_;
    std::function<GtkWindow*()> parent_;
};

}  // namespace talvor
