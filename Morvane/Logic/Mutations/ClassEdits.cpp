/*
 * Adds, renames, reorders and deletes planner classes. The first three take a copy of the
 * "classes" array, change it and store it whole, so an early return leaves the document as it was.
 * Deleting also filters "assignments" and "reminders" by "classId", and has to fill the trash
 * entry first, while the lists still hold the records.
 */
#include "Morvane/Logic/Mutations/ClassEdits.h"

#include <cstddef>

#include "Morvane/Logic/Mutations/Trash.h"
#include "Morvane/Logic/PlannerQueries.h"
#include "Morvane/Model/RecordReading.h"

namespace morvane::PlannerMutations {
namespace {

// The elements whose `property` is the text `id`, or those whose it is not.
JSONValue::Array naming(const JSONValue::Array& records, std::string_view property, std::string_view id, bool keep) {
    // The two values of `keep` split a list into complementary halves: deleteClass trashes what
    // true returns and stores what false returns.
    JSONValue::Array out;
    for (const JSONValue& element : records) {
        if (record::isText(element[property], id) == keep) out.push_back(element);
    }
    return out;
}

}  // namespace

std::string addClass(std::string_view name, std::string_view color, std::string_view icon, PlannerData& data,
                     const PlannerContext& context) {
    JSONValue::Array classes = record::elements(data["classes"]);
    std::string id = context.newId();
    // Read before the push, so with three elements stored the new class gets "order" 3, its own
    // position.
    const std::size_t order = classes.size();
    classes.push_back(JSONObject{{"id", id}, {"name", name}, {"color", color}, {"icon", icon}, {"order", order}});
    data.set("classes", std::move(classes));
    return id;
}

void saveClass(std::string_view id, std::string_view name, std::optional<std::string_view> color,
               std::optional<std::string_view> icon, PlannerData& data) {
    JSONValue::Array classes = record::elements(data["classes"]);
    const auto position = PlannerLogic::indexOfId(id, classes);
    if (!position) return;
    JSONObject* planClass = classes[*position].mutableObject();
    planClass->set("name", name);
    if (color && !color->empty()) planClass->set("color", *color);
    if (icon && !icon->empty()) planClass->set("icon", *icon);
    data.set("classes", std::move(classes));
}

void moveClass(std::int64_t from, std::int64_t to, PlannerData& data) {
    JSONValue::Array classes = record::elements(data["classes"]);
    const auto count = static_cast<std::int64_t>(classes.size());
    // The range check comes before the conversion to std::size_t, where a negative position would
    // wrap to a huge index. Equal positions return without renumbering.
    if (from < 0 || to < 0 || from >= count || to >= count || from == to) return;
    JSONValue moved = std::move(classes[static_cast<std::size_t>(from)]);
    classes.erase(classes.begin() + from);
    // `to` counts in the list as it is after the erase. With three classes, from 0 and to 2, two
    // remain and position 2 is end(), which insert accepts.
    classes.insert(classes.begin() + to, std::move(moved));
    for (std::size_t order = 0; order < classes.size(); ++order) {
        if (JSONObject* planClass = classes[order].mutableObject()) planClass->set("order", order);
    }
    data.set("classes", std::move(classes));
}

void deleteClass(std::string_view id, PlannerData& data, const PlannerContext& context) {
    const JSONValue::Array& classes = record::elements(data["classes"]);
    for (const JSONValue& planClass : classes) {
        if (!record::isText(planClass["id"], id)) continue;
        trashAdd(JSONObject{{"kind", "class"},
                            {"cls", planClass},
                            {"assignments", naming(record::elements(data["assignments"]), "classId", id, true)},
                            {"reminders", naming(record::elements(data["reminders"]), "classId", id, true)}},
                 data, context);
        break;
    }
    // Reached also when the loop found no class, in which case no trash entry was made.
    data.set("classes", naming(record::elements(data["classes"]), "id", id, false));
    data.set("assignments", naming(record::elements(data["assignments"]), "classId", id, false));
    data.set("reminders", naming(record::elements(data["reminders"]), "classId", id, false));
}

}  // namespace morvane::PlannerMutations
