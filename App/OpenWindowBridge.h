#pragma once

#include <functional>
#include <string>

namespace talvor {

// Carries the action that opens one of the program's windows by its identifier ("main") to code
// that is not a view. Empty until the menu-bar label hands it over; replaced each time the
// label comes on screen, never cleared. Main loop only.
struct OpenWindowBridge {
    using Action = std::function<void(const std::string& windowId)>;
    Action action;
};

}  // namespace talvor
