#pragma once

#include <functional>
#include <string>

namespace talvor {

// Hands one of the program's own addresses to the program registered for its scheme, in the
// background: no window is raised, nothing goes into the recent files, and the program is
// started first when it is not running.
class OpenURLService {
public:
    virtual ~OpenURLService() = default;
    // `done` runs once, on the main loop, when the desktop has handed the address over or
    // failed to; a failure is not reported.
    virtual void openInBackground(const std::string& url, std::function<void()> done) = 0;
};

}  // namespace talvor
