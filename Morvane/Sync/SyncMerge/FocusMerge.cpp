/*
 * Merges two copies of per-day minute counters against the base they share, and reconciles them
 * with the done sessions of a plan. mergeFocus leaves the plain members to mergeObject and merges
 * the "days" map itself, by arithmetic on each counter. That arithmetic cannot tell that two sides
 * counted the same session, so fixTicks compares the three plans and corrects the days of a focus
 * it is given. carryDone works on plans alone and brings finished sessions of one copy into
 * another. Sessions are matched by id through Identities, and the inputs are left unchanged:
 * results are built in copies.
 */
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>

#include "Morvane/JSON/JS.h"
#include "Morvane/Sync/SyncMerge/SyncMerge.h"
#include "Morvane/Sync/SyncOrderings.h"

namespace morvane::SyncMerge {
namespace {

using Array = JSONValue::Array;

// One static object, so that days and cls can return a reference that stays valid when the member
// is missing or is no object. Otherwise the reference they return points into their argument,
// which must outlive it.
const JSONObject& emptyObject() {
    static const JSONObject empty;
    return empty;
}

// The "days" map of a focus value, or an empty one.
const JSONObject& days(const JSONValue& focus) {
    const auto member = focus["days"];
    const auto object = member ? member->objectValue() : OptionalRef<const JSONObject>();
    return object ? *object : emptyObject();
}

// Object.assign({}, value) with "days" emptied in place (or appended).
JSONValue withEmptyDays(const JSONValue& value) {
    JSONObject copy = JS::assign({value});
    copy.set("days", JSONValue(JSONObject()));
    return JSONValue(std::move(copy));
}

// The "c" map of a day record, or an empty one.
const JSONObject& cls(const JSONValue& record) {
    const auto member = record["c"];
    const auto object = member ? member->objectValue() : OptionalRef<const JSONObject>();
    return object ? *object : emptyObject();
}

double finiteOrZero(OptionalRef<const JSONValue> value) {
    return value ? value->numberValue().value_or(0) : 0;
}

// The counter rule: with a base, both sides' changes since it add up (never below 0);
// without one, the larger side.
double add(bool haveBase, double b, double l, double r) {
    // With base 30, local 50 and remote 45 the result is 50 + 45 - 30 = 65: 20 new minutes from
    // one side and 15 from the other. Without a base, 50 and 45 give 50, since the part they share
    // is unknown and a sum could count it twice.
    if (!haveBase) return JS::max(l, r);
    const double sum = l + r - b;
    return sum < 0 ? 0 : sum;
}

// Keys of several maps, each once, in order of first appearance.
std::vector<std::string> unionKeys(std::initializer_list<const JSONObject*> maps) {
    std::vector<std::string> keys;
    std::unordered_set<std::string, text::Hash, text::Equal> seen;
    for (const JSONObject* map : maps) {
        for (const auto& [key, value] : *map) {
            if (seen.insert(key).second) keys.push_back(key);
        }
    }
    return keys;
}

// A session's identity as a JavaScript Map key; object and array ids get fresh references
// on every reading, so they never match.
class Identities {
public:
    // The running number is what keeps object ids apart, so keys that will be compared must come
    // from the same instance; a second one would start again at 0.
    JS::Key operator()(JS::Operand id) { return JS::Key(id, next_++); }

private:
    std::int64_t next_ = 0;
};

// The sessions of a plan that have a non-null id, by id: a later duplicate replaces the
// earlier one in its place.
struct ById {
    std::vector<JS::Key> order;
    std::unordered_map<JS::Key, JSONValue> map;
};

ById byId(const std::optional<JSONValue>& plan, Identities& identities) {
    ById index;
    const auto sessions = plan ? (*plan)["sessions"] : OptionalRef<const JSONValue>();
    const auto list = sessions ? sessions->arrayValue() : OptionalRef<const Array>();
    if (!plan || !plan->isObject() || !list) return index;
    for (const JSONValue& session : *list) {
        const auto id = session["id"];
        if (!session.isObject() || !id || id->isNull()) continue;
        JS::Key key = identities(id);
        // The key is copied into the map and moved into the order only when it is new, so a
        // duplicate changes the session but not its position.
        const auto [slot, added] = index.map.insert_or_assign(key, session);
        if (added) index.order.push_back(std::move(key));
    }
    return index;
}

double sessionMinutes(const JSONValue& session) {
    // A logged time that is missing or 0 falls back to the planned minutes. The result may be NaN,
    // which adjust treats as nothing to move.
    const auto logged = session["loggedMins"];
    return JS::toNumber(JS::truthy(logged) ? logged : session["minutes"]);
}

// Moves `minutes` (rounded) into or out of one day and class of the days map.
void adjust(JSONObject& dayMap, OptionalRef<const JSONValue> day, double minutes,
            OptionalRef<const JSONValue> classId) {
    const double n = std::isnan(minutes) ? 0 : JS::round(minutes);
    if (!JS::truthy(day) || n == 0) return;
    const std::string dayKey = JS::toString(day);
    JSONObject record;
    const auto current = dayMap[dayKey];
    // An object record is copied and a missing or falsy one starts at zero. Any other value, such
    // as a text, is dropped and replaced by a record built from nothing.
    if (current && current->isObject()) {
        record = *current->objectValue();
    } else if (!JS::truthy(current)) {
        record = JSONObject{{"m", 0}, {"c", JSONObject()}};
    }
    const auto m = record["m"];
    const JSONValue total = JS::add(JS::truthy(m) ? JSONValue(*m) : JSONValue(0), JSONValue(n));
    record.set("m", JS::max(0, JS::toNumber(total)));
    if (JS::truthy(classId)) {
        const std::string classKey = JS::toString(classId);
        const auto c = record["c"];
        JSONObject classes = c && c->isObject() ? *c->objectValue() : JSONObject();
        const auto was = classes[classKey];
        const double value =
            JS::max(0, JS::toNumber(JS::add(JS::truthy(was) ? JSONValue(*was) : JSONValue(0), JSONValue(n))));
        // A class that falls to 0 leaves the map, as in mergeFocus, so taking 25 from a class at
        // 25 removes its entry.
        if (value == 0 || std::isnan(value)) {
            classes.removeValue(classKey);
        } else {
            classes.set(classKey, value);
        }
        record.set("c", JSONValue(std::move(classes)));
    }
    // A day without minutes is removed with all its classes. Taking minutes from a day that is not
    // there therefore adds nothing: the total is held at 0 and the new record is discarded.
    const bool empty = !JS::truthy(record["m"]);
    if (empty) {
        dayMap.removeValue(dayKey);
    } else {
        dayMap.set(dayKey, JSONValue(std::move(record)));
    }
}

bool doneOf(const JSONValue& session) {
    return JS::truthy(session["done"]);
}

}  // namespace

JSONValue mergeFocus(const std::optional<JSONValue>& base, const JSONValue& local, const JSONValue& remote) {
    const bool haveBase = base.has_value();
    // Named so that the choice below yields a reference. With a temporary here, the base would be
    // copied and baseDays would point into a copy already destroyed.
    const JSONValue noBase;
    const JSONObject& localDays = days(local);
    const JSONObject& remoteDays = days(remote);
    const JSONObject& baseDays = days(base ? *base : noBase);

    // A base that is no object reaches mergeObject as a null pointer, yet haveBase stays true for
    // the counters, which then see 0 for each base day.
    const JSONValue baseCopy = base && base->isObject() ? withEmptyDays(*base) : JSONValue();
    JSONObject merged = mergeObject(baseCopy.objectValue().get(), *withEmptyDays(local).objectValue(),
                                    *withEmptyDays(remote).objectValue(), Ctx{"focus", 0});

    struct Day {
        std::string key;
        JSONValue record;
    };
    std::vector<Day> kept;
    const JSONValue emptyRecord{JSONObject()};
    const auto recordOf = [&](const JSONObject& map, const std::string& key) -> const JSONValue& {
        const auto value = map[key];
        return JS::truthy(value) ? *value : emptyRecord;
    };
    const auto minutesOf = [](const JSONValue& record) { return record.isObject() ? finiteOrZero(record["m"]) : 0.0; };
    for (const std::string& key : unionKeys({&localDays, &remoteDays, &baseDays})) {
        const JSONValue& l = recordOf(localDays, key);
        const JSONValue& r = recordOf(remoteDays, key);
        const JSONValue& b = recordOf(baseDays, key);
        // A side that lacks the day counts as 0 and so withdraws only what the base held: base 30,
        // local gone and remote 45 leave 15.
        const double total = add(haveBase, minutesOf(b), minutesOf(l), minutesOf(r));
        if (total == 0 || std::isnan(total)) continue;
        JSONObject classes;
        const JSONObject& lc = cls(l);
        const JSONObject& rc = cls(r);
        const JSONObject& bc = cls(b);
        for (const std::string& classId : unionKeys({&lc, &rc, &bc})) {
            // Each class is merged and held at 0 on its own, so the classes need not add up to the
            // day's total.
            const double minutes =
                add(haveBase, finiteOrZero(bc[classId]), finiteOrZero(lc[classId]), finiteOrZero(rc[classId]));
            if (minutes != 0) classes.set(classId, minutes);
        }
        // The later source wins, so local's other members replace remote's. The base is not
        // consulted for them: a member that one side removed comes back from the other.
        JSONObject record = JS::assign({r, l});
        record.set("m", total);
        const bool hadClasses = (l.isObject() && l["c"]) || (r.isObject() && r["c"]);
        if (hadClasses || !classes.isEmpty()) {
            record.set("c", JSONValue(std::move(classes)));
        } else {
            record.removeValue("c");
        }
        kept.push_back({key, JSONValue(std::move(record))});
    }
    // The union begins with local's keys, so its order depends on which side is local. Sorting by
    // key removes that difference between devices.
    std::stable_sort(kept.begin(), kept.end(),
                     [](const Day& a, const Day& b) { return text::compareUTF16(a.key, b.key) < 0; });
    JSONObject mergedDays;
    for (Day& day : kept) mergedDays.set(day.key, std::move(day.record));
    merged.set("days", JSONValue(std::move(mergedDays)));
    return JSONValue(std::move(merged));
}

// Takes one tick back out where both sides marked a session done since the base. With 30 minutes
// in the base and the same 25 ticked on both sides, the merge gives 55 + 55 - 30 = 80, and this
// brings it to 55. It expects counters that were summed: where the larger side was taken, a shared
// tick is in there once already.
std::optional<JSONValue> fixTicks(const std::optional<JSONValue>& basePlan, const std::optional<JSONValue>& localPlan,
                                  const std::optional<JSONValue>& remotePlan, const std::optional<JSONValue>& focus) {
    if (!focus || !focus->isObject()) return focus;
    const auto daysMember = (*focus)["days"];
    if (!daysMember || !daysMember->isObject()) return focus;
    // Shared by the three indexes, so that an object id in one plan can never equal one in
    // another.
    Identities identities;
    const ById base = byId(basePlan, identities);
    const ById remote = byId(remotePlan, identities);
    const ById local = byId(localPlan, identities);
    JSONObject dayMap = *daysMember->objectValue();
    for (const JS::Key& id : local.order) {
        const auto r = remote.map.find(id);
        if (r == remote.map.end()) continue;
        const JSONValue& l = local.map.at(id);
        const auto b = base.map.find(id);
        // A session that the base does not know counts as not done, so one added and ticked on
        // both sides is corrected too.
        const bool baseDone = b != base.map.end() && b->second.isObject() && doneOf(b->second);
        const bool localDone = doneOf(l);
        const bool remoteDone = doneOf(r->second);
        if (!baseDone && localDone && remoteDone) {
            if (JS::truthy(r->second["loggedOn"])) {
                // Remote's tick is removed by its own day, minutes and class, and local's stays,
                // even when the two were logged on different days.
                adjust(dayMap, r->second["loggedOn"], -sessionMinutes(r->second), r->second["classId"]);
            }
        } else if (baseDone && !localDone && !remoteDone) {
            if (JS::truthy(b->second["loggedOn"])) {
                adjust(dayMap, b->second["loggedOn"], sessionMinutes(b->second), b->second["classId"]);
            }
        }
    }
    JSONValue corrected = *focus;
    corrected.mutableObject()->set("days", JSONValue(std::move(dayMap)));
    return corrected;
}

// Returns `keep` with the sessions added that `old` has done, that `keep` lacks by id and that
// were not already done in the base. One already done in the base is left out, so its absence from
// `keep` stands. Without a base, each done session that `keep` lacks is carried.
JSONValue carryDone(const JSONValue& keep, const JSONValue& old, const std::optional<JSONValue>& base) {
    const auto keepSessions = keep.isObject() ? keep["sessions"] : OptionalRef<const JSONValue>();
    const auto oldSessions = old.isObject() ? old["sessions"] : OptionalRef<const JSONValue>();
    if (!keepSessions || !keepSessions->isArray() || !oldSessions || !oldSessions->isArray()) return keep;

    Identities identities;
    std::unordered_set<JS::Key> doneInBase;
    if (base && base->isObject()) {
        if (const auto baseSessions = (*base)["sessions"]; baseSessions && baseSessions->isArray()) {
            for (const JSONValue& session : *baseSessions->arrayValue()) {
                if (session.isObject() && doneOf(session)) doneInBase.insert(identities(session["id"]));
            }
        }
    }
    // "s && s.id": a falsy session stands for itself, any other non-object for undefined.
    std::unordered_set<JS::Key> keptIds;
    for (const JSONValue& session : *keepSessions->arrayValue()) {
        keptIds.insert(!JS::truthy(session) ? identities(session) : identities(session["id"]));
    }
    Array carried;
    for (const JSONValue& session : *oldSessions->arrayValue()) {
        if (!session.isObject() || !doneOf(session)) continue;
        const JS::Key id = identities(session["id"]);
        if (doneInBase.contains(id) || keptIds.contains(id)) continue;
        carried.push_back(session);
    }
    // With nothing to carry, `keep` goes back as it is, its sessions not even sorted again.
    if (carried.empty()) return keep;
    const Array& kept = *keepSessions->arrayValue();
    carried.insert(carried.end(), kept.begin(), kept.end());
    JSONObject copy = JS::assign({keep});
    copy.set("sessions", JSONValue(SyncOrderings::carriedSessionsSorted(carried)));
    return JSONValue(std::move(copy));
}

}  // namespace morvane::SyncMerge
