/*
 * Moves deleted records into the document's "trash" array and back out again. Each operation
 * copies the arrays it changes, edits the copies and writes them back with data.set. Adding also
 * purges, so expired entries go whenever a new one arrives. A restore puts back the class first,
 * then assignments, then reminders, because each stage decides by what the one before it brought
 * back. Its title comes from the same function that names an entry in the trash.
 */
#include "Morvane/Logic/Mutations/Trash.h"

#include <cmath>
#include <cstdint>
#include <optional>
#include <unordered_set>

#include "Morvane/JSON/JS.h"
#include "Morvane/JSON/Text.h"
#include "Morvane/Logic/PlannerQueries.h"
#include "Morvane/Model/RecordReading.h"

namespace morvane::PlannerMutations {
namespace {

bool matches(const JSONValue& element, std::string_view id) {
    return record::isText(element["id"], id);
}

// An entry of any other kind, or with none, is handled as an assignments entry.
bool isClassEntry(const JSONValue& entry) {
    const auto kind = entry["kind"];
    return kind && *kind == JSONValue("class");
}

}  // namespace

bool operator==(const RestoreResult& a, const RestoreResult& b) {
    // With equal indexes, the std::get calls on b below cannot throw.
    if (a.value.index() != b.value.index()) return false;
    if (const auto* restored = std::get_if<RestoreResult::Restored>(&a.value)) {
        return text::equal(restored->title, std::get<RestoreResult::Restored>(b.value).title);
    }
    if (const auto* needs = std::get_if<RestoreResult::NeedsClassFirst>(&a.value)) {
        return text::equal(needs->className, std::get<RestoreResult::NeedsClassFirst>(b.value).className);
    }
    // The two remaining cases carry no data, so the same case is enough.
    return true;
}

std::string trashAdd(const JSONObject& content, PlannerData& data, const PlannerContext& context) {
    JSONObject entry{{"id", context.newId()}, {"at", context.nowISO()}};
    for (const auto& [key, value] : content) entry.set(key, value);
    // Read after the merge, since content may bring an "id" of its own that replaces the new one.
    const std::string id = JS::toString(entry["id"]);

    JSONValue::Array trash = record::elements(data["trash"]);
    trash.push_back(std::move(entry));
    data.set("trash", std::move(trash));
    // This runs after the entry is stored, so an old "at" in content can make the new entry expire
    // at once; its id is returned all the same.
    trashPurge(data, context);
    return id;
}

bool trashPurge(PlannerData& data, const PlannerContext& context) {
    // With now at 1,000,000,000 the cutoff is 568,000,000: an entry from exactly then stays, one
    // from a millisecond earlier goes.
    const double cutoff = context.now() + -kTrashKeepMs;
    const JSONValue::Array& trash = record::elements(data["trash"]);
    JSONValue::Array kept;
    for (const JSONValue& entry : trash) {
        const auto object = entry.objectValue();
        if (!object || object->isEmpty() || !object->contains("at")) continue;
        const double at = context.dates.timeOf(entry["at"]);
        // NaN needs its own test, because `at < cutoff` is false for it and would keep the entry.
        if (!std::isnan(at) && !(at < cutoff)) kept.push_back(entry);
    }
    // Compared before the set, which moves `kept` away.
    const bool dropped = kept.size() != trash.size();
    data.set("trash", std::move(kept));
    return dropped;
}

std::string trashTitle(const JSONValue& entry) {
    if (isClassEntry(entry)) {
        const auto cls = entry["cls"];
        const auto name = cls ? (*cls)["name"] : std::nullopt;
        return JS::truthy(name) ? JS::toString(name) : "A class";
    }
    const JSONValue::Array& records = record::elements(entry["assignments"]);
    std::size_t left = 0;
    const JSONValue* only = nullptr;
    for (const JSONValue& assignment : records) {
        // The records of study sessions go with their assignment and are not named.
        if (JS::truthy(assignment["studyFor"])) continue;
        ++left;
        // Holds the last record counted, which is the single one when `left` is 1.
        only = &assignment;
    }
    if (left == 1) {
        const auto title = (*only)["title"];
        return JS::truthy(title) ? JS::toString(title) : "An assignment";
    }
    // Two assignments and one study session give "2 assignments"; three study sessions alone give
    // "3 assignments".
    return std::to_string(left > 0 ? left : records.size()) + " assignments";
}

// Takes the first entry with the id, whereas trashForget removes all that match.
RestoreResult trashRestore(std::string_view id, PlannerData& data) {
    JSONValue::Array trash = record::elements(data["trash"]);
    std::size_t position = 0;
    while (position < trash.size() && !matches(trash[position], id)) ++position;
    if (position == trash.size()) return RestoreResult::notFound();
    const JSONValue entry = trash[position];
    const bool classEntry = isClassEntry(entry);

    const auto deletedClass = entry["cls"];
    if (classEntry && JS::truthy(deletedClass) && !PlannerLogic::classExists((*deletedClass)["id"], data)) {
        JSONValue::Array classes = record::elements(data["classes"]);
        classes.push_back(*deletedClass);
        data.set("classes", std::move(classes));
    }

    // Looked up once per record, not by a walk over the document per record.
    const record::IdIndex assignmentIds(record::elements(data["assignments"]));
    // Built after the class was put back, so that the assignments of a class entry find their
    // class and count as restorable.
    const record::IdIndex classIds(record::elements(data["classes"]));
    JSONValue::Array restorable;
    JSONValue::Array orphans;
    for (const JSONValue& assignment : record::elements(entry["assignments"])) {
        // A record whose id is in the document again goes to neither list, so it is not restored
        // over the existing one and does not hold the entry in the trash.
        if (assignmentIds.contains(assignment["id"])) continue;
        (classIds.contains(assignment["classId"]) ? restorable : orphans).push_back(assignment);
    }

    // For an assignments entry nothing has been written yet, so both returns below leave the
    // document unchanged. The first orphan's class decides which one is taken. When every record
    // already exists, both lists are empty and the restore goes on.
    if (!classEntry && restorable.empty() && !orphans.empty()) {
        const auto classId = orphans.front()["classId"];
        for (const JSONValue& other : trash) {
            const auto cls = other["cls"];
            if (isClassEntry(other) && JS::truthy(cls) && JS::strictEquals((*cls)["id"], classId)) {
                return RestoreResult::needsClassFirst(JS::toString((*cls)["name"]));
            }
        }
        return RestoreResult::classGone();
    }

    JSONValue::Array assignments = record::elements(data["assignments"]);
    // The ids that came back, as JavaScript Set members: an array or object id is its own
    // reference, which no reminder's "assignmentId" can hold.
    std::unordered_set<JS::Key> restoredIds;
    for (std::size_t i = 0; i < restorable.size(); ++i) {
        restoredIds.emplace(restorable[i]["id"], static_cast<std::int64_t>(i));
        assignments.push_back(restorable[i]);
    }
    data.set("assignments", std::move(assignments));

    JSONValue::Array reminders = record::elements(data["reminders"]);
    record::IdIndex reminderIds(reminders);
    const JSONValue::Array& trashed = record::elements(entry["reminders"]);
    for (std::size_t i = 0; i < trashed.size(); ++i) {
        const JSONValue& reminder = trashed[i];
        if (reminderIds.contains(reminder["id"])) continue;
        const auto assignmentId = reminder["assignmentId"];
        const auto classId = reminder["classId"];
        // A reminder that names an assignment returns only if this call restored that assignment;
        // one that names just a class needs the class to exist; one that names neither always
        // returns. The numbers passed here run -1, -2, … while restored ids used 0, 1, …, so
        // references from the two sides never coincide.
        const bool belongs = JS::truthy(assignmentId)
                                 ? restoredIds.contains(JS::Key(assignmentId, -1 - static_cast<std::int64_t>(i)))
                             : JS::truthy(classId) ? classIds.contains(classId)
                                                   : true;
        if (belongs) {
            // Adding the id keeps a second trashed reminder with the same id from coming back too.
            reminderIds.add(reminder["id"]);
            reminders.push_back(reminder);
        }
    }
    data.set("reminders", std::move(reminders));

    // For an assignments entry the title covers only what came back: of three assignments with one
    // orphan it is "2 assignments".
    const std::string title = [&] {
        if (classEntry) return trashTitle(entry);
        JSONValue cameBack = entry;
        cameBack.mutableObject()->set("assignments", restorable);
        return trashTitle(cameBack);
    }();
    if (orphans.empty() || classEntry) {
        trash.erase(trash.begin() + static_cast<std::ptrdiff_t>(position));
    } else {
        // Only "assignments" is replaced. The entry keeps its "at", so its expiry does not move,
        // and all its reminders, so those of the orphans are still there for a later restore.
        trash[position].mutableObject()->set("assignments", std::move(orphans));
    }
    data.set("trash", std::move(trash));
    return RestoreResult::restored(title);
}

void trashForget(std::string_view id, PlannerData& data) {
    JSONValue::Array kept;
    for (const JSONValue& entry : record::elements(data["trash"])) {
        if (!matches(entry, id)) kept.push_back(entry);
    }
    data.set("trash", std::move(kept));
}

}  // namespace morvane::PlannerMutations
