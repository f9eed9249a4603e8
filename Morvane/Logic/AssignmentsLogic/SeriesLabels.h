#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "Morvane/JSON/JS.h"
#include "Morvane/JSON/JSONValue.h"
#include "Morvane/Logic/Dates/JSDate.h"
#include "Morvane/Model/PlannerData.h"

// One assignment in words: its recurring series and place in it, the repeat label and tag,
// the plural and heading of its type, and the note that explains its time estimate.
namespace morvane::AssignmentsLogic {

struct SeriesInfo {
    std::string label;
    std::int64_t position = 0;  // 1-based in due-time order; 0 when the id matches no member
    std::int64_t count = 0;
    std::string seriesId;
    friend bool operator==(const SeriesInfo&, const SeriesInfo&) = default;
};

// The text of a truthy "parentId", else of "id" for a series root; none otherwise.
[[nodiscard]] std::optional<std::string> seriesId(const JSONValue& assignment);
// The objects of "assignments" whose "id" or "parentId" is this text (numbers never match).
[[nodiscard]] JSONValue::Array seriesMembers(std::string_view seriesId, const PlannerData& data);
[[nodiscard]] std::optional<SeriesInfo> seriesInfo(const JSONValue& assignment, const PlannerData& data,
                                                   const JSDate& dates);

// "Repeats weekly", "Repeats on Mon, Wed, Fri", "Part of a repeating series".
[[nodiscard]] std::string repeatLabel(const JSONValue& assignment);
// "↻ weekly", "↻ M F" (numbers only, week order, each day once), "↻ recurring" for an
// occurrence; none outside a series.
[[nodiscard]] std::optional<std::string> recurTag(const JSONValue& assignment);
// The day part of the root's "recurrenceEndDate", else of the latest member due date; "" without.
[[nodiscard]] std::string seriesEndValue(const JSONValue& rootOrSelf, std::string_view seriesId,
                                         const PlannerData& data, const JSDate& dates);

// "quizzes", "homework", "this type" (for "other"), else the type and "s"; "assignments" for none.
[[nodiscard]] std::string typePlural(JS::Operand type);
// Whether the plural takes a singular verb ("homework", "this type").
[[nodiscard]] bool typeSingular(JS::Operand assignment);
// "Quizzes in Math &amp; Art": the plural capitalised, then the escaped class name.
[[nodiscard]] std::string typeLabel(JS::Operand assignment, const PlannerData& data);

// "&" first, then "<", ">" and the double quote; single quotes stay.
[[nodiscard]] std::string esc(std::string_view text);
// Whole minutes half up: "45m", "2h", "1h 30m"; "0m" for NaN, zero and below.
[[nodiscard]] std::string fmtDur(double minutes);
// Why the estimate is what it is: the actual time against it, a set estimate, or how the
// automatic one was learned (the class name unescaped: the note is plain text).
[[nodiscard]] std::string timeNote(const JSONValue& assignment, const PlannerData& data);

}  // namespace morvane::AssignmentsLogic
