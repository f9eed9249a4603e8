#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "Morvane/JSON/JSONValue.h"

namespace morvane::CalendarLogic {

// One block of a schedule day column: a class period from a feed or a planned study session.
// Minutes from local midnight; `y` and `h` in pixels from the top of the shown hour range.
struct Block {
    enum class Kind { period, study };

    Kind kind = Kind::period;
    double s = 0;
    double e = 0;
    std::string title;
    std::optional<std::string> color;
    std::optional<std::string> classId;  // the matched class's "id" as text (periods)
    JSONValue classRef;                  // the matched class's "id" as stored
    std::optional<JSONValue> feedId;
    bool done = false;
    std::optional<std::string> sessionId;
    std::optional<std::string> assignmentId;
    std::optional<JSONValue> minutes;  // as the session stores it
    std::int64_t lane = 0;
    std::int64_t lanes = 1;
    double y = 0;
    double h = 0;

    // "period", "study".
    [[nodiscard]] static std::string_view rawValue(Kind kind) { return kind == Kind::period ? "period" : "study"; }
    [[nodiscard]] static std::optional<Kind> kindOf(std::string_view rawValue) {
        if (rawValue == "period") return Kind::period;
        if (rawValue == "study") return Kind::study;
        return std::nullopt;
    }

    // Field by field; a NaN equals nothing.
    friend bool operator==(const Block&, const Block&) = default;
};

}  // namespace morvane::CalendarLogic
