#pragma once

#include <string>
#include <variant>

#include "Morvane/Runtime/Task.h"

namespace talvor {

// One Google sign-in as the page asks for it; the sign-in itself comes with its own feature.
class GoogleSignIn {
public:
    struct Tokens {
        std::string idToken;
        std::string accessToken;
    };
    struct Failure {
        bool cancelled = false;
        std::string description;  // the text the page is given when not cancelled
    };
    using Result = std::variant<Tokens, Failure>;

    virtual ~GoogleSignIn() = default;
    virtual morvane::Task<Result> signIn() = 0;
    // Shows the sign-in under way to the student again.
    virtual void bringForward() = 0;
};

}  // namespace talvor
