#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "Morvane/Runtime/Task.h"

namespace talvor {

// What the page in the main web view asks of the desktop beyond its bridge: its script
// dialogs, file inputs, new windows and downloads. The web view's adapter forwards each and
// holds the page's request until the task ends.
class PageRequests {
public:
    virtual ~PageRequests() = default;

    virtual morvane::Task<void> alert(std::string message) = 0;
    virtual morvane::Task<bool> confirm(std::string message) = 0;
    // None when cancelled; the empty text is an answer.
    virtual morvane::Task<std::optional<std::string>> prompt(std::string message, std::string defaultText) = 0;
    virtual morvane::Task<std::optional<std::vector<std::filesystem::path>>> chooseFiles(bool multiple) = 0;
    // A new window never opens; the request's address, when it has one, is handled elsewhere.
    virtual void newWindow(std::optional<std::string> url) = 0;
    // Where a download goes; none cancels it.
    virtual morvane::Task<std::optional<std::filesystem::path>> downloadDestination(std::string suggestedName) = 0;
};

}  // namespace talvor
