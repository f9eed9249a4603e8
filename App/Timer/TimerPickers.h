#pragma once

#include <optional>
#include <string>
#include <vector>

#include "App/Services/PlannerSnapshot.h"
#include "App/Web/WebController.h"
#include "Platform/Color.h"

namespace talvor {

// The timer's class and assignment pop-up menus: entries in the page's order, a label with the
// current choice, and one page call per pick. The page's next snapshot shows the pick.
namespace TimerPickers {

struct Entry {
    std::string id;     // "" for "No class" / "No assignment"
    std::string title;  // shown as it is
    friend bool operator==(const Entry&, const Entry&) = default;
};

// Entries come after the "none" entry and a divider.
struct ClassPicker {
    Entry none{"", "No class"};
    std::vector<Entry> entries;
    std::string name;          // the timer's class, or "No class"
    std::optional<Color> dot;  // none: the secondary colour at 0.4
    std::string accessibilityLabel;
    std::string help = "The class this time counts toward";
};

struct AssignmentPicker {
    Entry none{"", "No assignment"};
    std::vector<Entry> entries;
    std::string title;  // the timer's assignment, or "No assignment"
    bool secondary = false;
    std::string accessibilityLabel;
    std::string help = "The assignment this time counts toward";
};

[[nodiscard]] ClassPicker classPicker(const PlannerSnapshot& snapshot);
[[nodiscard]] AssignmentPicker assignmentPicker(const PlannerSnapshot::Timer& timer);

// The page scripts; the identifier enters as a string literal. The class script is also the
// floating timer's.
[[nodiscard]] std::string classScript(std::string_view classId);
[[nodiscard]] std::string assignmentScript(std::string_view assignmentId);

void setClass(WebController& web, std::string_view classId);
void pickAssignment(WebController& web, std::string_view assignmentId);

}  // namespace TimerPickers

}  // namespace talvor
