// What a copy written without a record may delete of the assignments and classes.

#include <algorithm>

#include "Morvane/JSON/ASCII.h"
#include "Morvane/JSON/Text.h"
#include "Morvane/Sync/SyncMerge/SyncMerge.h"

namespace morvane::SyncMerge {
namespace {

using Array = JSONValue::Array;

// Null for a missing value and for one that is not a list; the callers take both as no evidence.
const Array* arrayIn(const std::optional<JSONValue>& value) {
    return value ? value->arrayValue().get() : nullptr;
}

// A record's "id" when it is a text: the only identifier the deleting edits match by.
std::optional<std::string_view> textMember(const JSONValue& record, std::string_view name) {
    if (!record.isObject()) return std::nullopt;
    const auto member = record[name];
    if (!member || !member->stringValue()) return std::nullopt;
    return std::string_view(*member->stringValue());
}

bool namedBy(const JSONValue& record, std::string_view name, std::string_view id) {
    const std::optional<std::string_view> text = textMember(record, name);
    return text && *text == id;
}

bool holdsRecord(const JSONValue* list, std::string_view id) {
    const Array* records = list ? list->arrayValue().get() : nullptr;
    return records && std::any_of(records->begin(), records->end(),
                                  [&](const JSONValue& record) { return namedBy(record, "id", id); });
}

// Where an entry keeps what was deleted depends on the key: a class under "cls" with kind "class",
// assignments in a list. For assignments the kind is not looked at, so any entry with such a list
// counts.
bool inTrash(const Whereabouts& copy, std::string_view key, std::string_view id) {
    const Array* trash = arrayIn(copy.trash);
    if (!trash) return false;
    return std::any_of(trash->begin(), trash->end(), [&](const JSONValue& entry) {
        if (!entry.isObject()) return false;
        if (key == "classes") {
            const auto kind = entry["kind"];
            const auto cls = entry["cls"];
            return kind && kind->stringValue() && *kind->stringValue() == "class" && cls && namedBy(*cls, "id", id);
        }
        return holdsRecord(entry["assignments"].get(), id);
    });
}

// "archived" holds the record, by its "id" (a class also by "classId"), and the copy's classes
// no longer hold a class of that id.
bool archived(const Whereabouts& copy, std::string_view id, bool isClass) {
    const Array* records = arrayIn(copy.archived);
    // A class the copy still holds under "classes" is not gone, whatever "archived" says. If the
    // copy's classes are not known, "archived" alone decides.
    if (!records || (isClass && holdsRecord(copy.classes ? &*copy.classes : nullptr, id))) return false;
    return std::any_of(records->begin(), records->end(), [&](const JSONValue& record) {
        return namedBy(record, "id", id) || (isClass && namedBy(record, "classId", id));
    });
}

bool isDay(std::string_view text) {
    // The size test must come first, since the indexes and the begin() + 10 range rely on it. Just
    // the shape is checked ("9999-99-99" passes), and text after the day is allowed.
    if (text.size() < 10 || text[4] != '-' || text[7] != '-') return false;
    return std::all_of(text.begin(), text.begin() + 10, [](char c) { return c == '-' || ascii::isDigit(c); });
}

// An occurrence due on a later day than its root, in the copy, now ends: a series cut short.
bool pastSeriesEnd(const Whereabouts& copy, const JSONValue& item) {
    const std::optional<std::string_view> parent = textMember(item, "parentId");
    const std::optional<std::string_view> due = textMember(item, "dueDate");
    const Array* assignments = arrayIn(copy.assignments);
    if (!parent || !due || !isDay(*due) || !assignments) return false;
    return std::any_of(assignments->begin(), assignments->end(), [&](const JSONValue& root) {
        const std::optional<std::string_view> end = textMember(root, "recurrenceEndDate");
        // In this fixed layout text order is day order, and the time of day is cut off. An
        // occurrence due on the end day itself still belongs to the series; one due the day after
        // is past it.
        return namedBy(root, "id", *parent) && end && isDay(*end) && due->substr(0, 10) > end->substr(0, 10);
    });
}

bool shownGone(const Whereabouts& copy, std::string_view key, const JSONValue& item) {
    const std::optional<std::string_view> id = textMember(item, "id");
    // A record whose id is not a text can't be looked up, so it is never shown gone and the merge
    // keeps it.
    if (!id) return false;
    if (inTrash(copy, key, *id) || archived(copy, *id, key == "classes")) return true;
    if (key == "classes") return false;
    // Passes true because the id looked up here is the class's, so a class still active in the
    // copy does not count.
    if (const auto cls = textMember(item, "classId"); cls && archived(copy, *cls, true)) return true;
    return pastSeriesEnd(copy, item);
}

}  // namespace

std::optional<JSONValue> baseShownGone(std::string_view key, const std::optional<JSONValue>& base,
                                       const std::optional<JSONValue>& remote, const Whereabouts& copy) {
    if (key != "assignments" && key != "classes") return base;
    const Array* ours = arrayIn(base);
    const Array* theirs = arrayIn(remote);
    if (!ours || !theirs) return baseSeenBy(key, base, remote);
    const Ctx ctx{key, 0};
    const Keyed mine = keyed(*ours, ctx);
    const Keyed other = keyed(*theirs, ctx);
    Array kept;
    for (std::string_view item : mine.keys) {
        const JSONValue& record = *mine.map.at(item);
        // Staying in the base is what lets the merge delete. With base [A, B, C], a copy holding
        // just A and a trash entry for B, kept is [A, B]: the merge then deletes B, unless local
        // edited it, and keeps local's C.
        if (other.map.contains(item) || shownGone(copy, key, record)) kept.push_back(record);
    }
    return JSONValue(std::move(kept));
}

}  // namespace morvane::SyncMerge
