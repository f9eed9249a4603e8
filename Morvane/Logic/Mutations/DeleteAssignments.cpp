/*
 * Collects the ids to delete, takes the matching assignments and their reminders out of the
 * document, and can put them back. A set from idsForDelete or idsForSeries goes into
 * deleteAssignments, which makes one trash entry and returns the removed records with their old
 * positions. undoDelete takes that result, drops the trash entry and merges the records into the
 * lists as they are by then.
 */
#include "Morvane/Logic/Mutations/DeleteAssignments.h"

#include <algorithm>

#include "Morvane/JSON/JS.h"
#include "Morvane/Logic/Mutations/SeriesRecords.h"
#include "Morvane/Logic/Mutations/Trash.h"
#include "Morvane/Logic/PlannerQueries.h"
#include "Morvane/Model/RecordReading.h"

namespace morvane::PlannerMutations {
namespace {

bool isIn(const IdSet& ids, OptionalRef<const JSONValue> value) {
    const auto id = record::Loose(value).text();
    return id && ids.contains(*id);
}

}  // namespace

IdSet idsForDelete(std::string_view id, const PlannerData& data, const JSDate& dates) {
    // The id goes in without a lookup, so the set has at least one entry even when no assignment
    // matches.
    IdSet ids{std::string(id)};
    for (const JSONValue& session : PlannerLogic::studySessionsOf(id, data, dates)) {
        ids.insert(JS::toString(session["id"]));
    }
    return ids;
}

IdSet idsForSeries(std::string_view seriesId, const PlannerData& data) {
    IdSet ids;
    for (const JSONValue& assignment : record::elements(data["assignments"])) {
        if (isSeriesMember(assignment, seriesId)) ids.insert(JS::toString(assignment["id"]));
    }
    return ids;
}

std::optional<DeletedAssignments> deleteAssignments(const IdSet& ids, PlannerData& data,
                                                    const PlannerContext& context) {
    DeletedAssignments deleted;
    JSONValue::Array removedAssignments;
    JSONValue::Array keptAssignments;
    const JSONValue::Array& assignments = record::elements(data["assignments"]);
    for (std::size_t i = 0; i < assignments.size(); ++i) {
        if (isIn(ids, assignments[i]["id"])) {
            // The index counts in the full list, not in what remains: deleting B and D from A, B,
            // C, D records 1 and 3.
            deleted.removed.push_back({i, assignments[i]});
            removedAssignments.push_back(assignments[i]);
        } else {
            keptAssignments.push_back(assignments[i]);
        }
    }
    if (deleted.removed.empty()) return std::nullopt;

    JSONValue::Array keptReminders;
    for (const JSONValue& reminder : record::elements(data["reminders"])) {
        (isIn(ids, reminder["assignmentId"]) ? deleted.reminders : keptReminders).push_back(reminder);
    }

    // The reminders are copied into the entry, since undoDelete still needs them, while
    // removedAssignments is not used again and can be moved.
    deleted.trashId = trashAdd(
        JSONObject{
            {"kind", "assignments"}, {"assignments", std::move(removedAssignments)}, {"reminders", deleted.reminders}},
        data, context);
    data.set("assignments", std::move(keptAssignments));
    data.set("reminders", std::move(keptReminders));
    return deleted;
}

void undoDelete(const DeletedAssignments& deleted, PlannerData& data) {
    JSONValue::Array trash;
    for (const JSONValue& entry : record::elements(data["trash"])) {
        if (!record::isText(entry["id"], deleted.trashId)) trash.push_back(entry);
    }
    data.set("trash", std::move(trash));

    // Each record goes back at its old position, or at the end when the list has become
    // shorter, unless its id is present by then (also through one put back before it).
    const JSONValue::Array& current = record::elements(data["assignments"]);
    record::IdIndex present(current);
    // Holds pointers into `deleted`, which stays unchanged during the call.
    std::vector<std::pair<std::size_t, const JSONValue*>> back;
    for (const auto& [index, value] : deleted.removed) {
        const auto id = value["id"];
        if (present.contains(id)) continue;
        present.add(id);
        // The cap is the length the list has reached when this record's turn comes. With two
        // records left and old positions 4 and 5, the results are 2 and 3.
        back.emplace_back(std::min(index, current.size() + back.size()), &value);
    }
    // Put back one by one, a record would shift every later one. Positions that rise, as a
    // delete records them, never move a record put back earlier, so the list is built in one
    // pass; other orders are put back one by one.
    const bool rising =
        std::ranges::adjacent_find(back, [](const auto& a, const auto& b) { return a.first >= b.first; }) == back.end();
    JSONValue::Array assignments;
    if (rising) {
        assignments.reserve(current.size() + back.size());
        auto next = back.begin();
        auto kept = current.begin();
        while (kept != current.end() || next != back.end()) {
            // With A and C kept, B at 1 and D at 3, A comes first, B follows at length 1, then C,
            // then D at length 3.
            if (next != back.end() && next->first == assignments.size()) {
                assignments.push_back(*(next++)->second);
            } else {
                // Once the kept records run out, the cap above makes the next position equal to
                // the current length, so this branch does not read past the end.
                assignments.push_back(*kept++);
            }
        }
    } else {
        assignments = current;
        for (const auto& [index, value] : back) {
            assignments.insert(assignments.begin() + static_cast<std::ptrdiff_t>(index), *value);
        }
    }
    if (!back.empty()) data.set("assignments", std::move(assignments));

    // Reminders carry no recorded position, so the missing ones are appended at the end in their
    // old relative order.
    JSONValue::Array reminders = record::elements(data["reminders"]);
    record::IdIndex held(reminders);
    for (const JSONValue& reminder : deleted.reminders) {
        if (held.contains(reminder["id"])) continue;
        held.add(reminder["id"]);
        reminders.push_back(reminder);
    }
    data.set("reminders", std::move(reminders));
}

}  // namespace morvane::PlannerMutations
