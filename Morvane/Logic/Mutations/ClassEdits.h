#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "Morvane/Logic/PlannerContext.h"
#include "Morvane/Model/PlannerData.h"

// The edits of the class list. None fails; an unknown id or a position out of range changes
// nothing, except that deleteClass always clears out what names the id.
namespace morvane::PlannerMutations {

// Appends {"id","name","color","icon","order"} with "order" the number of elements the list
// held before (whatever their kind) and returns the new id. The colour is stored as given.
std::string addClass(std::string_view name, std::string_view color, std::string_view icon, PlannerData& data,
                     const PlannerContext& context);

// Renames the class, also to the empty text; an omitted or empty colour or icon keeps the
// stored one.
void saveClass(std::string_view id, std::string_view name, std::optional<std::string_view> color,
               std::optional<std::string_view> icon, PlannerData& data);

// Moves the element at `from` so that it ends up at `to`, then numbers every class's "order"
// by its position (elements of other kinds keep their place in the count).
//   A, B, C with from 0, to 2 -> B, C, A with "order" 0, 1, 2
void moveClass(std::int64_t from, std::int64_t to, PlannerData& data);

// Moves the class, its assignments and the reminders that name it in "classId" into one
// trash entry of kind "class". Whether or not a class has the id, every class, assignment
// and reminder naming it as text is removed; the other classes keep their "order".
void deleteClass(std::string_view id, PlannerData& data, const PlannerContext& context);

}  // namespace morvane::PlannerMutations
