/*
 * Settles what one key holds after two copies have changed it apart. merge takes the plain cases
 * first (a missing side, equal sides, one side still equal to the base), then sends "focus",
 * "plan" and "calEvents" to rules of their own and the rest to mergeGeneric. From there
 * mergeObject and mergeArray pair up members or items and give each pair to resolveBoth, which
 * repeats the plain tests and, for a conflict, leads back to them one level deeper. baseSeenBy
 * walks a base and a copy in the same way, to trim the base before a merge.
 */
#include "Morvane/Sync/SyncMerge/SyncMerge.h"

#include <algorithm>
#include <unordered_set>

#include "Morvane/JSON/JS.h"
#include "Morvane/JSON/JSONWriter.h"
#include "Morvane/Sync/SyncMerge/internal/DeepStack.h"
#include "Morvane/Sync/SyncOrderings.h"

namespace morvane::SyncMerge {
namespace {

using Array = JSONValue::Array;
using TextSet = std::unordered_set<std::string, text::Hash, text::Equal>;
using ViewSet = std::unordered_set<std::string_view, text::Hash, text::Equal>;

// The activity list keeps the newest entries only.
constexpr std::size_t kActivityLimit = 400;
// Past this nesting depth the merge goes on over a thread with a stack of its own.
constexpr int kDeepStackDepth = 200;

// Lists whose top-level items are matched by their whole content, even when an item has an id. An
// edited item therefore reads as one item gone and another added.
const TextSet& setLists() {
    static const TextSet keys{"activity", "timerPresets"};
    return keys;
}

// Lists that mergeGeneric merges item by item even if some item has no record key; that item is
// then matched by its content. A list named neither here nor in setLists has to pass keyedLists
// first.
const TextSet& recordLists() {
    static const TextSet keys{"assignments", "classes",  "reminders",         "quickLinks", "commitments",
                              "calFeeds",    "archived", "pushSubscriptions", "trash"};
    return keys;
}

// Members of a record that are refresh state, not edits.
const std::vector<std::string_view>* bookkeeping(std::string_view key) {
    static const std::unordered_map<std::string, std::vector<std::string_view>, text::Hash, text::Equal> table{
        {"calFeeds", {"lastSync", "eventCount", "error", "syncing"}},
    };
    const auto found = table.find(key);
    return found == table.end() ? nullptr : &found->second;
}

bool isSetList(const Ctx& ctx) {
    return ctx.depth == 0 && setLists().contains(ctx.key);
}

// The prefixes keep the kinds of key apart: id "x" gives "id:x", which can't meet "ar:x" or a
// content key. Items of equal content share one key here; keyed tells them apart by suffix.
std::string itemKey(const JSONValue& item, const Ctx& ctx) {
    if (!isSetList(ctx)) {
        if (auto key = recordKey(item)) return std::move(*key);
    }
    return "js:" + syncStable(item);
}

// Null both for no value and for a value of another type, so a base that was not an object counts
// as no base at all. arrayOf does the same for lists.
const JSONObject* objectOf(const JSONValue* value) {
    return value ? value->objectValue().get() : nullptr;
}
const Array* arrayOf(const JSONValue* value) {
    return value ? value->arrayValue().get() : nullptr;
}

bool keyedLists(const Array& local, const Array& remote, const Array* base, const Ctx& ctx) {
    return listIsKeyed(local, ctx) && listIsKeyed(remote, ctx) && (!base || listIsKeyed(*base, ctx));
}

// Both sides changed a member or item: objects and keyed lists merge one level down,
// anything else keeps local.
JSONValue mergeNestedHere(const JSONValue* base, const JSONValue& local, const JSONValue& remote, const Ctx& child) {
    const auto localObject = local.objectValue();
    const auto remoteObject = remote.objectValue();
    if (localObject && remoteObject) return JSONValue(mergeObject(objectOf(base), *localObject, *remoteObject, child));
    const auto localArray = local.arrayValue();
    const auto remoteArray = remote.arrayValue();
    if (localArray && remoteArray && keyedLists(*localArray, *remoteArray, arrayOf(base), child)) {
        return mergeArray(arrayOf(base), *localArray, *remoteArray, child);
    }
    return local;
}

JSONValue mergeNested(const JSONValue* base, const JSONValue& local, const JSONValue& remote, const Ctx& child) {
    // Depth grows by one per level, so each path down hands over once.
    if (child.depth != kDeepStackDepth) return mergeNestedHere(base, local, remote, child);
    JSONValue merged;
    // The lambda fills merged by reference. Depth 199 still runs in place, 200 hands over, and 201
    // is already below the hand-over and goes straight on.
    runOnDeepStack([&] { merged = mergeNestedHere(base, local, remote, child); });
    return merged;
}

// One member or item present on both sides.
JSONValue resolveBoth(const JSONValue* base, const JSONValue& local, const JSONValue& remote, const Ctx& child) {
    if (local == remote) return local;
    if (base) {
        if (local == *base) return remote;
        if (remote == *base) return local;
    }
    return mergeNested(base, local, remote, child);
}

// Whether the keys both lists hold come in the same relative order, membership read from
// the given sets.
template <typename SetA, typename SetB>
bool sameOrderIn(const std::vector<std::string_view>& a, const std::vector<std::string_view>& b, const SetA& inA,
                 const SetB& inB) {
    // With a = [x, y, z] and b = [y, q, z], x and q are passed over, y meets y, z meets z, and
    // both ends are reached together: true. With b = [z, y], y meets z: false.
    auto left = a.begin();
    auto right = b.begin();
    for (;;) {
        while (left != a.end() && !inB.contains(*left)) ++left;
        while (right != b.end() && !inA.contains(*right)) ++right;
        if (left == a.end() || right == b.end()) return left == a.end() && right == b.end();
        if (!text::equal(*left, *right)) return false;
        ++left;
        ++right;
    }
}

// The same for keyed lists, whose maps tell membership.
bool sameOrder(const Keyed& a, const Keyed& b) {
    return sameOrderIn(a.keys, b.keys, a.map, b.map);
}

// The result order: the primary keys, with each secondary key they lack placed just before
// the next secondary key that the primary holds, or at the end.
std::vector<std::string_view> resultOrder(const Keyed& primaryList, const std::vector<std::string_view>& secondary) {
    // For primary [a, c] and secondary [a, b, c, d], b is anchored to c and d has no anchor, which
    // gives a, b, c, d. The returned views still point into the key texts of both lists, which
    // must outlive them.
    const std::vector<std::string_view>& primary = primaryList.keys;
    const auto& inPrimary = primaryList.map;
    std::unordered_map<std::string_view, std::vector<std::string_view>, text::Hash, text::Equal> before;
    std::vector<std::string_view> tail;
    std::vector<std::optional<std::string_view>> anchors(secondary.size());
    std::optional<std::string_view> anchor;
    // Walking backwards makes anchor the nearest shared key that follows. Keys after the last
    // shared one are met while anchor is still empty, and so end up in the tail.
    for (std::size_t i = secondary.size(); i-- > 0;) {
        if (inPrimary.contains(secondary[i])) {
            anchor = secondary[i];
        } else {
            anchors[i] = anchor;
        }
    }
    // Walking forwards again keeps keys with the same anchor in their own order: [p, q, c] puts p,
    // then q, before c.
    for (std::size_t i = 0; i < secondary.size(); ++i) {
        if (inPrimary.contains(secondary[i])) continue;
        (anchors[i] ? before[*anchors[i]] : tail).push_back(secondary[i]);
    }
    std::vector<std::string_view> order;
    order.reserve(primary.size() + secondary.size());
    for (std::string_view key : primary) {
        if (const auto found = before.find(key); found != before.end()) {
            order.insert(order.end(), found->second.begin(), found->second.end());
        }
        order.push_back(key);
    }
    order.insert(order.end(), tail.begin(), tail.end());
    return order;
}

// "plan && plan.generatedAt || ''"
JSONValue generation(const std::optional<JSONValue>& plan) {
    if (!JS::truthy(plan)) return JSONValue("");
    const auto stamp = (*plan)["generatedAt"];
    return JS::truthy(stamp) ? JSONValue(*stamp) : JSONValue("");
}

// Returns nothing when both sides hold the same generation; merge then goes on to mergeGeneric and
// merges the two in detail. Otherwise one plan is kept and goes to carryDone first, with the
// replaced one second.
std::optional<JSONValue> mergePlan(const std::optional<JSONValue>& base, const JSONValue& local,
                                   const JSONValue& remote) {
    const JSONValue localGen = generation(local);
    const JSONValue remoteGen = generation(remote);
    if (JS::strictEquals(localGen, remoteGen)) return std::nullopt;
    bool keepRemote;
    if (!base) {
        keepRemote = JS::greaterThan(remoteGen, localGen);
    } else {
        const JSONValue baseGen = generation(base);
        // Remote wins only if it alone has a new generation. With base 5, local 5 and remote 7 it
        // does; with local 6 and remote 7 local stays, though 7 is greater.
        keepRemote = !JS::strictEquals(remoteGen, baseGen) && JS::strictEquals(localGen, baseGen);
    }
    return keepRemote ? carryDone(remote, local, base) : carryDone(local, remote, base);
}

// The events of one list by feed. order keeps the feeds by first appearance, which the map can't,
// and mergeCalEvents holds pointers to its texts while it runs.
struct FeedGroups {
    std::vector<std::string> order;
    std::unordered_map<std::string, Array, text::Hash, text::Equal> map;
};

FeedGroups group(const JSONValue* value) {
    FeedGroups groups;
    const Array* items = arrayOf(value);
    if (!items) return groups;
    for (const JSONValue& item : *items) {
        const auto feed = item["feedId"];
        // Events with a missing, null or otherwise falsy feedId share one group. Ids compare as
        // text, so 7 and "7" name the same feed.
        std::string id = JS::truthy(feed) ? JS::toString(feed) : std::string();
        auto [found, added] = groups.map.try_emplace(id);
        if (added) groups.order.push_back(std::move(id));
        found->second.push_back(item);
    }
    return groups;
}

// A feed's events compared without their ids.
Array noIds(const Array& items) {
    Array copies;
    copies.reserve(items.size());
    for (const JSONValue& item : items) {
        JSONObject copy = JS::assign({item});
        copy.removeValue("id");
        copies.emplace_back(std::move(copy));
    }
    return copies;
}

// Chooses feed by feed and takes the chosen side's events whole, so the two sides are never mixed
// within one feed. Remote's feeds come first, then those that only local has.
JSONValue mergeCalEvents(const std::optional<JSONValue>& base, const JSONValue& local, const JSONValue& remote) {
    const FeedGroups localGroups = group(&local);
    const FeedGroups remoteGroups = group(&remote);
    const FeedGroups baseGroups = group(base ? &*base : nullptr);
    std::vector<const std::string*> feeds;
    for (const std::string& id : remoteGroups.order) feeds.push_back(&id);
    for (const std::string& id : localGroups.order) {
        if (!remoteGroups.map.contains(id)) feeds.push_back(&id);
    }
    static const Array kNone;
    Array merged;
    for (const std::string* id : feeds) {
        const auto localGroup = localGroups.map.find(*id);
        const auto remoteGroup = remoteGroups.map.find(*id);
        const auto baseGroup = baseGroups.map.find(*id);
        const bool hasLocal = localGroup != localGroups.map.end();
        const bool hasRemote = remoteGroup != remoteGroups.map.end();
        const Array& l = hasLocal ? localGroup->second : kNone;
        const Array& r = hasRemote ? remoteGroup->second : kNone;
        const Array* chosen;
        // If only the ids differ, remote's events are taken, ids included. This test comes first,
        // so it holds with or without a base.
        if (noIds(l) == noIds(r)) {
            chosen = &r;
        } else if (baseGroup != baseGroups.map.end()) {
            // A feed that the base knew and one side lacks was removed there, and it goes even if
            // the other side has changed its events since. With both present, an untouched local
            // gives way to remote; otherwise local stays. Ids count in this comparison.
            chosen = !hasLocal || !hasRemote ? nullptr : l == baseGroup->second ? &r : &l;
        } else {
            chosen = hasLocal ? &l : &r;
        }
        if (chosen) merged.insert(merged.end(), chosen->begin(), chosen->end());
    }
    return JSONValue(std::move(merged));
}

JSONValue mergeGeneric(std::string_view key, const std::optional<JSONValue>& base, const JSONValue& local,
                       const JSONValue& remote) {
    if (local == remote) return local;
    if (base) {
        if (local == *base) return remote;
        if (remote == *base) return local;
    }
    const Ctx ctx{key, 0};
    const JSONValue* baseValue = base ? &*base : nullptr;
    if (const auto localObject = local.objectValue()) {
        const auto remoteObject = remote.objectValue();
        return remoteObject ? JSONValue(mergeObject(objectOf(baseValue), *localObject, *remoteObject, ctx)) : local;
    }
    const auto localArray = local.arrayValue();
    const auto remoteArray = remote.arrayValue();
    if (!localArray || !remoteArray) return local;
    const bool listKey = recordLists().contains(key) || setLists().contains(key);
    // Two lists of numbers such as [1, 2] and [1, 3] under an unlisted key have no record keys, so
    // local's list is kept whole: [1, 2].
    if (!listKey && !keyedLists(*localArray, *remoteArray, arrayOf(baseValue), ctx)) return local;
    return mergeArray(arrayOf(baseValue), *localArray, *remoteArray, ctx);
}

}  // namespace

bool agree(std::string_view key, const std::optional<JSONValue>& local, const std::optional<JSONValue>& remote) {
    return local && remote && key != "focus" && *local == *remote;
}

std::optional<JSONValue> merge(std::string_view key, const std::optional<JSONValue>& base,
                               const std::optional<JSONValue>& local, const std::optional<JSONValue>& remote) {
    // A missing side is not taken as a deletion: whatever the other side holds comes back, with or
    // without a base.
    if (!remote) return local;
    if (!local) return remote;
    const bool focus = key == "focus";
    if (agree(key, local, remote)) return local;
    if (base) {
        // Tested for "focus" too, ahead of mergeFocus: when one log still equals the base, there
        // is nothing to add up and the other is the answer.
        if (*local == *base) return remote;
        if (*remote == *base) return local;
    }
    if (focus) {
        if (local->isObject() || remote->isObject()) return mergeFocus(base, *local, *remote);
    } else if (key == "plan") {
        if (auto plan = mergePlan(base, *local, *remote)) return plan;
    } else if (key == "calEvents" && local->isArray() && remote->isArray()) {
        return mergeCalEvents(base, *local, *remote);
    }
    JSONValue result = mergeGeneric(key, base, *local, *remote);
    // A list equal to one side is returned untouched, neither sorted nor cut, even past the limit.
    // A new one is cut from the front, which relies on activitySorted putting the newest last: of
    // 403 entries the first 3 go.
    if (key == "activity" && result.isArray() && result != *local && result != *remote) {
        Array sorted = SyncOrderings::activitySorted(*result.arrayValue());
        if (sorted.size() > kActivityLimit) sorted.erase(sorted.begin(), sorted.end() - kActivityLimit);
        return JSONValue(std::move(sorted));
    }
    return result;
}

// A deletion counts only against an unchanged value: with base {a: 1, b: 2}, local {a: 1, b: 3}
// and an empty remote, a is dropped and b stays 3.
JSONObject mergeObject(const JSONObject* base, const JSONObject& local, const JSONObject& remote, const Ctx& ctx) {
    const Ctx child{ctx.key, ctx.depth + 1};
    JSONObject merged;
    for (const auto& [key, l] : local) {
        const auto b = base ? (*base)[key] : OptionalRef<const JSONValue>();
        const auto r = remote[key];
        if (!r) {
            if (!(b && l == *b)) merged.set(key, l);  // equal to the base: remote deleted it
            continue;
        }
        merged.set(key, resolveBoth(b.get(), l, *r, child));
    }
    for (const auto& [key, r] : remote) {
        if (local.contains(key)) continue;
        const auto b = base ? (*base)[key] : OptionalRef<const JSONValue>();
        if (!(b && r == *b)) merged.set(key, r);  // equal to the base: local deleted it
    }
    return merged;
}

JSONValue mergeArray(const Array* base, const Array& local, const Array& remote, const Ctx& ctx) {
    // These three own the key texts and point at the items of the input lists; order and the
    // lookups below depend on them to the end.
    const Keyed l = keyed(local, ctx);
    const Keyed r = keyed(remote, ctx);
    const std::optional<Keyed> b = base ? std::optional(keyed(*base, ctx)) : std::nullopt;
    // Local's order is the default. Remote's is used only if a base shows that remote moved shared
    // items and local did not: base [a, b], local [a, b] and remote [b, a] give [b, a].
    const bool remoteOrderWins = b && !sameOrder(r, *b) && sameOrder(l, *b);
    const std::vector<std::string_view> order = remoteOrderWins ? resultOrder(r, l.keys) : resultOrder(l, r.keys);
    const Ctx child{ctx.key, ctx.depth + 1};
    Array merged;
    merged.reserve(order.size());
    for (std::string_view key : order) {
        const auto localItem = l.map.find(key);
        const auto remoteItem = r.map.find(key);
        const JSONValue* baseItem = nullptr;
        if (b) {
            if (const auto found = b->map.find(key); found != b->map.end()) baseItem = found->second;
        }
        const bool hasLocal = localItem != l.map.end();
        const bool hasRemote = remoteItem != r.map.end();
        if (hasLocal && hasRemote) {
            merged.push_back(resolveBoth(baseItem, *localItem->second, *remoteItem->second, child));
        } else {
            const JSONValue& only = hasLocal ? *localItem->second : *remoteItem->second;
            // Unchanged on the side that has it: the other side deleted it.
            if (baseItem && !edited(only, baseItem, ctx)) continue;
            merged.push_back(only);
        }
    }
    return JSONValue(std::move(merged));
}

// A Keyed may be moved but not copied: the views of a copy would still point into the first one's
// texts. Its map points into list, which must outlive it.
Keyed keyed(const Array& list, const Ctx& ctx) {
    Keyed out;
    out.keys.reserve(list.size());
    out.map.reserve(list.size());
    // The views point into `out.texts`, whose elements stay put. Until some key repeats, each
    // key is new and the first of its kind; from the first repeat on, occurrences per
    // unsuffixed key are counted (those before it counted at that point).
    std::vector<std::string_view> plains;
    plains.reserve(list.size());
    std::optional<std::unordered_map<std::string_view, int, text::Hash, text::Equal>> occurrences;
    for (const JSONValue& item : list) {
        const std::string_view plain = plains.emplace_back(out.texts.emplace_back(itemKey(item, ctx)));
        if (!occurrences) {
            if (out.map.try_emplace(plain, &item).second) {
                out.keys.push_back(plain);
                continue;
            }
            // plains already holds the current item, so this count includes it. For ids x, y, x
            // the third item finds x counted twice and becomes "id:x#2", while y keeps "id:y".
            occurrences.emplace();
            occurrences->reserve(list.size());
            for (const std::string_view earlier : plains) ++(*occurrences)[earlier];
        } else {
            ++(*occurrences)[plain];
        }
        const int occurrence = (*occurrences)[plain];
        const std::string_view key =
            occurrence == 1 ? plain : out.texts.emplace_back(std::string(plain) + "#" + std::to_string(occurrence));
        const auto [slot, added] = out.map.insert_or_assign(key, &item);
        if (added) out.keys.push_back(key);
    }
    return out;
}

std::optional<std::string> recordKey(const JSONValue& item) {
    if (!item.isObject()) return std::nullopt;
    const auto id = item["id"];
    if (id && !id->isNull() && !(id->stringValue() && id->stringValue()->empty())) return "id:" + JS::toString(id);
    if (const auto endpoint = item["endpoint"]; JS::truthy(endpoint)) return "ep:" + JS::toString(endpoint);
    if (const auto archivedAt = item["archivedAt"]; JS::truthy(archivedAt)) return "ar:" + JS::toString(archivedAt);
    return std::nullopt;
}

bool listIsKeyed(const Array& list, const Ctx& ctx) {
    if (isSetList(ctx)) return true;
    return std::all_of(list.begin(), list.end(), [](const JSONValue& item) { return recordKey(item).has_value(); });
}

// mergeArray asks this about an item that one side lacks. A feed whose "lastSync" alone moved from
// 5 to 9 counts as unedited, so its deletion on the other side goes through.
bool edited(const JSONValue& item, const JSONValue* base, const Ctx& ctx) {
    if (!base) return true;
    const auto* ignored = ctx.depth == 0 ? bookkeeping(ctx.key) : nullptr;
    if (ignored && item.isObject() && base->isObject()) {
        JSONObject itemCopy = *item.objectValue();
        JSONObject baseCopy = *base->objectValue();
        for (std::string_view member : *ignored) {
            itemCopy.removeValue(member);
            baseCopy.removeValue(member);
        }
        return itemCopy != baseCopy;
    }
    return item != *base;
}

bool sameOrder(const std::vector<std::string_view>& a, const std::vector<std::string_view>& b) {
    return sameOrderIn(a, b, ViewSet(a.begin(), a.end()), ViewSet(b.begin(), b.end()));
}

namespace {

JSONValue seenNested(const JSONValue& base, const JSONValue& remote, const Ctx& ctx);

// Keeps the structure both share and takes the values from base: base {a: 1, b: 2} against remote
// {a: 9} gives {a: 1}. Remote's 9 still shows as a change when the merge compares it.
JSONValue seenHere(const JSONValue& base, const JSONValue& remote, const Ctx& ctx) {
    const Ctx child{ctx.key, ctx.depth + 1};
    if (const auto ours = base.objectValue(), theirs = remote.objectValue(); ours && theirs) {
        JSONObject seen;
        for (const auto& [name, value] : *ours) {
            if (const auto other = (*theirs)[name]) seen.set(name, seenNested(value, *other, child));
        }
        return JSONValue(std::move(seen));
    }
    if (const auto ours = base.arrayValue(), theirs = remote.arrayValue(); ours && theirs) {
        const Keyed mine = keyed(*ours, ctx);
        const Keyed other = keyed(*theirs, ctx);
        Array seen;
        for (std::string_view key : mine.keys) {
            const auto found = other.map.find(key);
            if (found != other.map.end()) seen.push_back(seenNested(*mine.map.at(key), *found->second, child));
        }
        return JSONValue(std::move(seen));
    }
    return base;
}

JSONValue seenNested(const JSONValue& base, const JSONValue& remote, const Ctx& ctx) {
    if (ctx.depth != kDeepStackDepth) return seenHere(base, remote, ctx);
    JSONValue seen;
    runOnDeepStack([&] { seen = seenHere(base, remote, ctx); });
    return seen;
}

}  // namespace

std::optional<JSONValue> baseSeenBy(std::string_view key, const std::optional<JSONValue>& base,
                                    const std::optional<JSONValue>& remote) {
    if (!base || !remote || key == "focus") return std::nullopt;
    // Depth 0 matches the context mergeGeneric starts with, so both passes give the items the same
    // keys.
    return seenNested(*base, *remote, Ctx{key, 0});
}

}  // namespace morvane::SyncMerge
