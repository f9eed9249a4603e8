/*
 * Reads the assignments and the plan's done sessions once, in the constructor, into tables keyed
 * by JavaScript strict equality, so that both queries become hash lookups. The tables are never
 * refreshed while the document is held by reference, so the document must outlive the object and
 * stay unchanged. Totals touched by minutes that are not a number are not kept here; sessionDone
 * hands those assignments to Estimates.
 */
#include "Morvane/Logic/Planner/Scheduler/DocumentLookups.h"

#include <cmath>

#include "Morvane/Logic/Estimates.h"
#include "Morvane/Model/RecordReading.h"

namespace morvane::PlanScheduler {
namespace {

// The key under which a value is found by ===; none for NaN, arrays and objects, which are
// === to nothing.
std::optional<JS::Key> strictKey(JS::Operand value) {
    const JSONValue* v = value.get();
    if (v && (v->isArray() || v->isObject())) return std::nullopt;
    if (v && v->kind() == JSONValue::Kind::number && std::isnan(JS::toNumber(*v))) return std::nullopt;
    return JS::Key(value, 0);
}

}  // namespace

DocumentLookups::DocumentLookups(const PlannerData& data) : data_(data) {
    for (const JSONValue& row : record::elements(data["assignments"])) {
        if (auto key = strictKey(row["studyFor"])) studied_.insert(std::move(*key));
    }
    const JSONValue plan = data.plan();
    const auto sessions = plan["sessions"];
    if (!sessions || !sessions->isArray()) return;
    for (const JSONValue& session : *sessions->arrayValue()) {
        if (!session.isObject() || !JS::truthy(session["done"])) continue;
        const auto key = strictKey(session["assignmentId"]);
        const auto minutes = session["minutes"];
        if (!key || !JS::truthy(minutes)) continue;  // adds 0: no change to a number
        if (minutes->kind() == JSONValue::Kind::number) {
            doneMinutes_[*key] += JS::toNumber(minutes);
        } else {
            // One such value spoils the numeric sum: 20 and then "30" add up to the text "2030",
            // not 50, so sessionDone checks this set before it looks at doneMinutes_.
            textTotals_.insert(*key);
        }
    }
}

bool DocumentLookups::hasStudyPlan(const JSONValue& a) const {
    if (!JS::truthy(a)) return false;
    const auto key = strictKey(a["id"]);
    return key && studied_.contains(*key);
}

double DocumentLookups::sessionDone(const JSONValue& a) const {
    const auto key = strictKey(a["id"]);
    if (!key) return 0;
    if (textTotals_.contains(*key)) return Estimates::sessionDone(a, data_);
    const auto found = doneMinutes_.find(*key);
    return found == doneMinutes_.end() ? 0 : found->second;
}

}  // namespace morvane::PlanScheduler
