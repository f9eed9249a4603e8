#pragma once

#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Morvane/JSON/JSONValue.h"
#include "Morvane/JSON/Text.h"

// The three-way merge of one top-level key of the planner document between this device
// (local), the cloud (remote) and their last agreed value (base). A side that did not
// change gives way to the side that did; when both changed, objects merge member by member
// and lists record by record; where nothing finer applies, local wins. "focus", "plan" and
// "calEvents" have rules of their own. Absent (no value) is not null. Pure and stateless:
// callable from any thread.
namespace morvane::SyncMerge {

// Handed down through nested merges: the top-level key, and 0 for the top-level value's
// own members or items, one more for each level entered through a conflict.
struct Ctx {
    std::string_view key;
    int depth = 0;
};

// The merged value; absent only when local and remote both are.
[[nodiscard]] std::optional<JSONValue> merge(std::string_view key, const std::optional<JSONValue>& base,
                                             const std::optional<JSONValue>& local,
                                             const std::optional<JSONValue>& remote);

// Whether both sides hold one value, which the merge then keeps as it is. "focus" never
// agrees this way: its minutes are added up even when both logs read the same.
[[nodiscard]] bool agree(std::string_view key, const std::optional<JSONValue>& local,
                         const std::optional<JSONValue>& remote);

// The base a merge takes against a copy whose writer never merged from it: what the copy lacks
// of it, members and keyed items at every level, is taken out, so that the merge keeps it (as
// added here) rather than deleting it. The focus log gets none: counted from a base the copy
// never added to, its minutes would drop.
[[nodiscard]] std::optional<JSONValue> baseSeenBy(std::string_view key, const std::optional<JSONValue>& base,
                                                  const std::optional<JSONValue>& remote);

// Where a copy's document says its missing assignments and classes went: its "trash", and
// "archived", the key a class is moved to. Each is the copy's value; none where it is not known.
struct Whereabouts {
    std::optional<JSONValue> trash, archived, classes;
    // The copy's own "assignments", whose series roots tell where a series now ends.
    std::optional<JSONValue> assignments;
};

// The base a merge takes against a copy whose writer kept no record of what it merged from: of
// "assignments" and "classes", the items the copy lacks stay in the base (so the merge deletes
// them) only where the copy shows where they went: a trash entry holding the record (an
// assignments entry's "assignments", a class entry's "cls"), or "archived" naming it by "id" (an
// assignment also by its class, archived and gone from the copy's "classes"), or, for a series'
// occurrence, the copy's root ending on an earlier day. The rest are taken out, and the merge keeps
// them. Every other key: the base as it is.
[[nodiscard]] std::optional<JSONValue> baseShownGone(std::string_view key, const std::optional<JSONValue>& base,
                                                     const std::optional<JSONValue>& remote, const Whereabouts& copy);

// Member by member: local's members in order, then remote's new ones.
[[nodiscard]] JSONObject mergeObject(const JSONObject* base, const JSONObject& local, const JSONObject& remote,
                                     const Ctx& ctx);
// Item by item, matched by item key; an array value.
[[nodiscard]] JSONValue mergeArray(const JSONValue::Array* base, const JSONValue::Array& local,
                                   const JSONValue::Array& remote, const Ctx& ctx);

struct Keyed {
    std::vector<std::string_view> keys;  // in list order, each once
    // Item key to the item, which lives in the list that was keyed.
    std::unordered_map<std::string_view, const JSONValue*, text::Hash, text::Equal> map;
    std::deque<std::string> texts;  // the key texts the views point into
};
// Item keys, the second and later of one key suffixed "#2", "#3", …
[[nodiscard]] Keyed keyed(const JSONValue::Array& list, const Ctx& ctx);
// "id:" + id (unless null or ""; 0 and false count), else "ep:" + endpoint, else
// "ar:" + archivedAt, the last two only when truthy. Objects only.
[[nodiscard]] std::optional<std::string> recordKey(const JSONValue& item);
// Whether every item has a key of its own rather than its whole text.
[[nodiscard]] bool listIsKeyed(const JSONValue::Array& list, const Ctx& ctx);
// Whether an item differs from its base version; a calendar feed's refresh state does
// not count. No base: edited.
[[nodiscard]] bool edited(const JSONValue& item, const JSONValue* base, const Ctx& ctx);
// Whether the keys the two lists share come in the same relative order.
[[nodiscard]] bool sameOrder(const std::vector<std::string_view>& a, const std::vector<std::string_view>& b);

// The focus log: minutes logged on both sides since the base add up per day and class.
[[nodiscard]] JSONValue mergeFocus(const std::optional<JSONValue>& base, const JSONValue& local,
                                   const JSONValue& remote);
// Corrects the remote focus log for sessions ticked (or unticked) on both sides since the
// base plan, so their minutes count once. Focus without a "days" object comes back as is.
[[nodiscard]] std::optional<JSONValue> fixTicks(const std::optional<JSONValue>& basePlan,
                                                const std::optional<JSONValue>& localPlan,
                                                const std::optional<JSONValue>& remotePlan,
                                                const std::optional<JSONValue>& focus);
// The kept plan generation plus the sessions ticked done in the one it replaces.
[[nodiscard]] JSONValue carryDone(const JSONValue& keep, const JSONValue& old, const std::optional<JSONValue>& base);

}  // namespace morvane::SyncMerge
