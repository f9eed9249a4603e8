#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace talvor {

// The page's answer to starting the next planned study session: "started", "same", "busy",
// or anything else for no session left today. The timer commands decode it from the page.
struct NextSessionStart {
    std::string result;
    std::optional<std::string> title;
    std::optional<std::int64_t> minutes;
    std::optional<std::string> className;
};

}  // namespace talvor
