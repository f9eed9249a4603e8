#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "Morvane/JSON/JSONObject.h"
#include "Shared/SnapshotDecoding.h"

namespace talvor {

// The page's answer to starting the next planned study session, shared by the timer commands
// and the intents.
struct NextSessionStart {
    decoding::Text result;  // "started", "same", "busy", or another word: nothing more today
    std::optional<decoding::Text> title;
    std::optional<std::int64_t> minutes;
    std::optional<decoding::Text> className;

    static NextSessionStart decode(const morvane::JSONObject& object);
    // None for text that is not JSON or not such a record.
    [[nodiscard]] static std::optional<NextSessionStart> decode(std::string_view json);
    friend bool operator==(const NextSessionStart&, const NextSessionStart&) = default;
};

}  // namespace talvor
