#pragma once

#include <string>

#include "Morvane/Runtime/Task.h"

namespace talvor {

// A sign-in page in a small browser window of the program, over the main window, sharing the
// main view's stored sign-ins. It ends at the first navigation to the callback scheme.
class BrowserSession {
public:
    struct Outcome {
        // `callback`: `url` is the address the provider sent the browser to; `failed`: `error`
        // says why; `cannotStart`: no window could open.
        enum class Kind { callback, cancelled, failed, cannotStart } kind = Kind::cancelled;
        std::string url;
        std::string error;
    };

    virtual ~BrowserSession() = default;
    virtual morvane::Task<Outcome> authenticate(std::string url, std::string callbackScheme) = 0;
};

}  // namespace talvor
