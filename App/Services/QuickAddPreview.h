#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "Shared/SnapshotDecoding.h"

namespace talvor {

// What the page's quick-add parser made of one line, as it answers in JSON. `ok` is required;
// every other key may be missing or null; a value of another type fails the whole answer.
struct QuickAddPreview {
    using Text = decoding::Text;

    bool ok = false;
    std::optional<Text> error, title, className, dueDate;
    std::optional<bool> nextClass;
    std::optional<Text> type, priority;
    std::optional<double> estMinutes;
    std::optional<bool> hasClass;
    std::optional<Text> classId, classSource;
    std::optional<bool> hasDate;
    std::optional<Text> effort, repeatLabel;
    std::optional<std::int64_t> linkCount;

    static QuickAddPreview decode(const morvane::JSONObject& object);
    // None for text that is not JSON or not a whole preview.
    [[nodiscard]] static std::optional<QuickAddPreview> decode(std::string_view json);
    friend bool operator==(const QuickAddPreview&, const QuickAddPreview&) = default;
};

}  // namespace talvor
