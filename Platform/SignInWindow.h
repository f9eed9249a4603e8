#pragma once

#include <functional>

namespace talvor {

// The program's small window while a sign-in goes on in the browser: it says to continue
// there and offers Cancel.
class SignInWindow {
public:
    virtual ~SignInWindow() = default;
    // `cancel` runs when the student cancels or closes the window.
    virtual void show(std::function<void()> cancel) = 0;
    virtual void present() = 0;
    // Closes without running `cancel`.
    virtual void close() = 0;
};

}  // namespace talvor
