#pragma once

#include <string>
#include <vector>

namespace talvor {

// The desktop's application events, as the running program receives them on the main loop.
// The program runs once per user session: a later launch hands its URLs and files to the
// running one and ends.
class ApplicationHandler {
public:
    virtual ~ApplicationHandler() = default;

    // Once, first of all. `defaultLaunch` is false when the program was started to open URLs
    // or files (by a widget, a link or a file manager) rather than by the user as such.
    virtual void didFinishLaunching(bool defaultLaunch) = 0;
    // URLs to open, in the order given, in one call: the program's own scheme, any other the
    // caller passed, and files as "file:" URLs. From the launch itself or from a later one.
    virtual void open(const std::vector<std::string>& urls) = 0;
    // A later launch with nothing to open: the user asks for the program again.
    virtual void reopen() = 0;
};

}  // namespace talvor
