#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Morvane/JSON/JS.h"
#include "Morvane/JSON/JSONValue.h"
#include "Morvane/Logic/PlannerContext.h"
#include "Morvane/Model/PlannerData.h"

// New due dates for snoozing, moving and rescheduling, the minutes field's choices and
// parsing, and the order and one-line description of the trash. Due texts are local
// date-time texts without a zone ("2025-02-01T23:59:00"), as "dueDate" holds them.
namespace morvane::AssignmentsLogic {

struct SnoozeOption {
    std::string label;
    std::int64_t days = 0;
    double date = 0;  // now moved by the days at the same local time; NaN when it cannot be formed
    friend bool operator==(const SnoozeOption&, const SnoozeOption&) = default;
};

struct Rescheduled {
    std::string stamp;  // local stamp of target, "NaN-NaN-NaNTNaN:NaN:NaN" for NaN
    double target = 0;
};

struct MinuteOption {
    std::string value;
    std::string label;
    friend bool operator==(const MinuteOption&, const MinuteOption&) = default;
};

struct MinuteOptions {
    std::vector<MinuteOption> options;
    std::string selected;
    friend bool operator==(const MinuteOptions&, const MinuteOptions&) = default;
};

// "Tomorrow" 1, "In 2 days" 2, "In 3 days" 3, "Next week" 7.
[[nodiscard]] std::vector<SnoozeOption> snoozeOptions(const PlannerContext& context);
// The end of the day so many days from now: "2025-02-01T23:59:00".
[[nodiscard]] std::string snoozedDue(std::int64_t days, const PlannerContext& context);
// The same hour and minute on another day, seconds dropped.
[[nodiscard]] Rescheduled rescheduled(JS::Operand dueDate, std::string_view toDay, const JSDate& dates);
// The day key as given, then the due time's local time of day with seconds ("23:59:00"
// without a due time).
[[nodiscard]] std::string movedDue(JS::Operand dueDate, std::string_view toDay, const JSDate& dates);
// The empty choice ("" "Auto", or "0" "None"), the current minutes when not a standard
// choice, then the standard choices; the current minutes selected when not 0.
[[nodiscard]] MinuteOptions minuteOptions(JS::Operand current, bool automatic);
// parseInt(text, 10) for decimal digits: trimmed, one sign, ASCII digits up to the first
// other character ("12 min" 12, "3.9" 3, "-0" -0); none without a digit.
[[nodiscard]] std::optional<double> parseIntValue(std::string_view text);

// Newest "at" first by locale comparison of the texts; equal texts keep their order.
[[nodiscard]] JSONValue::Array trashSorted(const JSONValue::Array& entries);
// "Math · deleted 2h ago · kept 4 more days", "Class and 2 assignments · …".
[[nodiscard]] std::string trashDetail(const JSONValue& entry, const PlannerData& data, const PlannerContext& context);

}  // namespace morvane::AssignmentsLogic
