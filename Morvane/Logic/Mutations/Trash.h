#pragma once

#include <string>
#include <string_view>
#include <variant>

#include "Morvane/JSON/JSONValue.h"
#include "Morvane/Logic/PlannerContext.h"
#include "Morvane/Model/PlannerData.h"

// The trash: what the deletes of assignments and classes removed, one entry per delete, kept
// for five days. An entry is {"id","at","kind",("cls",)"assignments","reminders"}: "at" the
// ISO time of the delete, "kind" "assignments" or "class", "cls" the deleted class record.
namespace morvane::PlannerMutations {

// How long an entry stays: five days.
inline constexpr double kTrashKeepMs = 432000000;

// What a restore did.
struct RestoreResult {
    // Restored wholly or in part; the title of what came back.
    struct Restored {
        std::string title;
    };
    // Nothing restored: the assignments' class is itself in the trash.
    struct NeedsClassFirst {
        std::string className;
    };
    // Nothing restored: the assignments' class is neither in the document nor in the trash.
    struct ClassGone {};
    // No entry has the identifier.
    struct NotFound {};

    std::variant<Restored, NeedsClassFirst, ClassGone, NotFound> value = NotFound{};

    [[nodiscard]] static RestoreResult restored(std::string title) { return {Restored{std::move(title)}}; }
    [[nodiscard]] static RestoreResult needsClassFirst(std::string className) {
        return {NeedsClassFirst{std::move(className)}};
    }
    [[nodiscard]] static RestoreResult classGone() { return {ClassGone{}}; }
    [[nodiscard]] static RestoreResult notFound() { return {NotFound{}}; }

    // Same case and, with a text, equal texts.
    friend bool operator==(const RestoreResult& a, const RestoreResult& b);
};

// Appends an entry {"id": a new identifier, "at": the ISO time of now, …content} (content's
// own properties laid over the two in its order), purges expired entries and returns the
// entry's "id" as text.
std::string trashAdd(const JSONObject& content, PlannerData& data, const PlannerContext& context);

// Drops every entry whose "at" lies more than five days before now; an entry exactly five
// days old stays. Entries without "at", with an "at" that reads as no time, and elements
// that are not objects go too. The key is always written back. True when something went.
bool trashPurge(PlannerData& data, const PlannerContext& context);

// The one-line title of an entry: a class entry gives the class's name ("A class" when it has
// none); an assignments entry gives the title of its one assignment ("An assignment" when it
// has none) or "2 assignments", counting the records of study sessions only when nothing else
// is in it.
[[nodiscard]] std::string trashTitle(const JSONValue& entry);

// Puts an entry back: its class when missing, then those of its assignments that do not
// exist again and whose class exists, then its reminders that belong to what came back. An
// entry whose assignments could not all come back stays, holding only those. When none of an
// assignments entry's records can come back because their class is gone, nothing changes and
// the result says whether the class waits in the trash.
RestoreResult trashRestore(std::string_view id, PlannerData& data);

// Removes every entry with the identifier; the key is written back even when none matched.
void trashForget(std::string_view id, PlannerData& data);

}  // namespace morvane::PlannerMutations
