#pragma once

#include <functional>
#include <string>

#include "Morvane/Runtime/Task.h"

namespace talvor {

// A sign-in page in the student's own browser. The provider sends the browser back to an
// address of the program's; the session ends at the first return that the caller accepts
// (another program may send one of its own first).
class BrowserSession {
public:
    struct Outcome {
        // `callback`: `url` is the address the provider sent the browser to; `failed`: `error`
        // says why; `cannotStart`: the browser or the way back could not open.
        enum class Kind { callback, cancelled, failed, cannotStart } kind = Kind::cancelled;
        std::string url;
        std::string error;
    };

    virtual ~BrowserSession() = default;
    // `pageURL` makes the sign-in page's address from the address the browser is to come back to;
    // `isReturn` tells, from a return's whole address, whether it answers this sign-in.
    virtual morvane::Task<Outcome> authenticate(std::function<std::string(const std::string& redirectURI)> pageURL,
                                                std::function<bool(const std::string& url)> isReturn) = 0;
    // Shows the session under way to the student again.
    virtual void bringForward() = 0;
};

}  // namespace talvor
