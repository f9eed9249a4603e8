#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "Morvane/Logic/Dates/JSDate.h"
#include "Morvane/Logic/PlannerContext.h"
#include "Morvane/Model/PlannerData.h"

// The student's own edits of one assignment's study sessions, and the done-minutes field.
// Nothing here throws; a refused edit writes nothing.
namespace morvane::StudyPlans {

struct AddOutcome {
    struct Added {
        std::string id;
        // String("id") of every element of "assignments" before the addition, in order; an
        // element without one gives "undefined".
        std::vector<std::string> before;
        friend bool operator==(const Added&, const Added&) = default;
    };
    struct Refused {
        std::string text;  // what the student still has to give
        friend bool operator==(const Refused&, const Refused&) = default;
    };
    struct NoParent {
        friend bool operator==(NoParent, NoParent) = default;
    };

    std::variant<Added, Refused, NoParent> value = NoParent{};

    [[nodiscard]] static AddOutcome added(std::string id, std::vector<std::string> before) {
        return {Added{std::move(id), std::move(before)}};
    }
    [[nodiscard]] static AddOutcome refused(std::string text) { return {Refused{std::move(text)}}; }
    [[nodiscard]] static AddOutcome noParent() { return {NoParent{}}; }

    friend bool operator==(const AddOutcome&, const AddOutcome&) = default;
};

// Checks the parent, then the date ("Pick a date"), then the trimmed title ("Name the step"
// under a project, else "What are you studying?"); appends a session of
// parseInt(minutes, 10) || 30 minutes (negative lengths are kept) to "assignments".
AddOutcome addSession(std::string_view parentId, std::string_view date, std::string_view title,
                             std::string_view minutes, PlannerData& data, const PlannerContext& context);

// Removes the records whose "id" is this text and the reminders whose "assignmentId" is;
// both lists are always written back, [] when missing.
void deleteSession(std::string_view id, PlannerData& data);

// Removes the parent's study sessions and their reminders; returns how many sessions there
// were. None: nothing is written.
std::int64_t clearPlan(std::string_view parentId, PlannerData& data, const JSDate& dates);

// Math.max(0, parseInt(text, 10) || 0): "  30" -> 30, "-5" -> 0, "abc" -> 0.
[[nodiscard]] double doneValue(std::string_view text);

// Sets the record's "doneMinutes" to doneValue(value), or null for 0. False, writing nothing,
// when no object of "assignments" has the id.
bool saveDone(std::string_view id, std::string_view value, PlannerData& data);

// String(Math.max(0, (parseInt(current, 10) || 0) + minutes)): ("20", 15) -> "35",
// ("1e3", 5) -> "6", ("10", -15) -> "0".
[[nodiscard]] std::string addDoneValue(std::string_view current, double minutes);

// The text of a number field when it is a plain decimal number (a trailing "." dropped from
// two characters on), else "": "12." -> "12", "-.5" and "1e5" kept, "." "+1" "1.2.3" -> "".
// Digits are any Unicode decimal digit, and a final line end is allowed after the number.
[[nodiscard]] std::string numberInputValue(std::string_view text);

}  // namespace morvane::StudyPlans
