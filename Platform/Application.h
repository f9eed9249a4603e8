#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "Morvane/JSON/JSONObject.h"

namespace talvor {

// The desktop's application events, as the running program receives them on the main loop.
// The program runs once per user session: a later launch hands its URLs and files to the
// running one and ends.
class ApplicationHandler {
public:
    virtual ~ApplicationHandler() = default;

    // Once, first of all, with what the desktop tells of the launch, if anything: on Linux
    // {"defaultLaunch": false} when the program was started to open URLs or files (by a
    // widget, a link or a file manager) or by the session bus (for a search or an action)
    // rather than by the user as such, else true.
    virtual void didFinishLaunching(const std::optional<morvane::JSONObject>& userInfo) = 0;
    // One thing to open: a local file as its path, anything else as its URL (the program's own
    // scheme, any other the caller passed).
    using Item = std::variant<std::filesystem::path, std::string>;
    // What to open, in the order given, in one call; from the launch itself or from a later one.
    virtual void open(const std::vector<Item>& items) = 0;
    // A later launch with nothing to open: the user asks for the program again.
    virtual void reopen() = 0;
};

}  // namespace talvor
