/*
 * Supplies the intents with planner records and with their two ways of calling the page. Queries
 * first await a usable snapshot, then filter its records by id or by text and turn the kept ones
 * into entities. The snapshot stays in the waiting coroutine's frame while entities are made from
 * it, since the makers only refer to it. Page calls go through one helper that sends a script and
 * one that awaits a text answer; both throw the same kind of error when no page is usable.
 */
#include "App/Features/Intents/IntentEntities.h"

#include <algorithm>
#include <memory>

#include <unicode/coll.h>
#include <unicode/stsearch.h>
#include <unicode/unistr.h>

#include "App/Features/Intents/IntentError.h"
#include "App/Services/NearDays.h"
#include "Morvane/JSON/Text.h"
#include "Shared/TimeTexts.h"

namespace talvor {
namespace {

using Instant = PlannerSnapshot::Instant;

// "Tue, Mar 4" for en-US: weekday, month and day in the locale's own order, no year.
std::string dueText(Instant due, const UserCalendar& calendar) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(due.time_since_epoch()).count();
    return TimeTexts::skeleton(static_cast<double>(ms), "EEEMMMd", calendar.locale, *calendar.zone);
}

bool requested(const std::vector<std::string>& ids, std::string_view id) {
    return std::any_of(ids.begin(), ids.end(),
                       [&](const std::string& wanted) { return morvane::text::equal(wanted, id); });
}

// The entities made of the records `keep` chooses, in the snapshot's order.
template <class Records, class Make, class Keep>
auto entitiesOf(const Records& records, Make make, Keep keep) {
    // The call to front() sits inside decltype and is never run, so an empty record list is fine
    // and yields an empty vector.
    std::vector<std::decay_t<decltype(make(records.front()))>> out;
    for (const auto& record : records)
        if (keep(record)) out.push_back(make(record));
    return out;
}
template <class Records, class Make>
auto entitiesOf(const Records& records, Make make) {
    return entitiesOf(records, make, [](const auto&) { return true; });
}

// An assignment entity of each item, its due date read in the student's zone.
auto assignmentMaker(const PlannerSnapshot& snapshot, IntentServices& services) {
    // The maker holds references only, so it must not be kept longer than the snapshot it was
    // built from.
    return [&snapshot, &services](const PlannerSnapshot::Item& item) {
        return AssignmentEntity::from(snapshot, item, services.calendar);
    };
}

}  // namespace

AssignmentEntity AssignmentEntity::from(const PlannerSnapshot& snapshot, const PlannerSnapshot::Item& item,
                                        const UserCalendar& calendar) {
    return {item.id, item.title, snapshot.className(item.classId),
            PlannerSnapshot::parseDue(item.dueDate, *calendar.zone)};
}

std::string AssignmentEntity::subtitle(const UserCalendar& calendar, bool nearDays) const {
    std::string text;
    if (className) text = *className;
    if (due) {
        if (className) text += " \u00B7 ";
        // With near days wanted, a date for which nearDueWords has no words falls back to the
        // dated form. Class "Biology" and a due date of March 4 then give "Biology · Due Tue, Mar
        // 4"; without a class the separator is left out too.
        const auto near = nearDays ? nearDueWords(*due, calendar.clock.now(), *calendar.zone) : std::nullopt;
        text += near ? *near : "Due " + dueText(*due, calendar);
    }
    return text;
}

IntentError pageNotUsable(const WebController& web) {
    return web.offline() ? IntentError::unreachable() : IntentError::notReady();
}

morvane::Task<PlannerSnapshot> intentSnapshot(WebController& web) {
    co_await web.waitUntilReady(WebController::kReadyWaitSeconds, WebController::WhileOffline::giveUp);
    // Offline is tested before the snapshot, so a student without a connection is not told to sign
    // in, even when there is no snapshot.
    if (web.offline()) throw IntentError::unreachable();
    std::optional<PlannerSnapshot> copy = web.snapshot.get();
    if (!copy || !copy->signedIn || copy->locked) throw IntentError::notReady();
    // The caller receives its own snapshot and can go on reading it after further waits.
    co_return std::move(*copy);
}

bool containsText(std::string_view text, std::string_view search, const icu::Locale& locale) {
    // ICU's string search reports an error for an empty pattern or an empty text, so both are
    // answered here.
    if (search.empty() || text.empty()) return false;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(locale, status));
    // StringSearch takes a rule-based collator, while the factory returns the base type. If
    // creation failed, the cast gives null and the text counts as not matching.
    auto* rules = dynamic_cast<icu::RuleBasedCollator*>(collator.get());
    if (U_FAILURE(status) || !rules) return false;
    // Secondary strength ignores case but still tells accents apart: in English "essay" finds
    // "Essay", while "resume" does not find "résumé".
    rules->setStrength(icu::Collator::SECONDARY);
    const icu::UnicodeString pattern = icu::UnicodeString::fromUTF8(search);
    const icu::UnicodeString target = icu::UnicodeString::fromUTF8(text);
    // The searcher does not own the collator, so the collator has to be declared before it and
    // destroyed after it.
    icu::StringSearch searcher(pattern, target, rules, nullptr, status);
    if (U_FAILURE(status)) return false;
    const int32_t found = searcher.first(status);
    return U_SUCCESS(status) && found != USEARCH_DONE;
}

template <class Entity, auto list, auto name>
morvane::Task<std::vector<Entity>> ListQuery<Entity, list, name>::entitiesFor(IntentServices& services,
                                                                              std::vector<std::string> ids) {
    const PlannerSnapshot snapshot = co_await intentSnapshot(services.web);
    // The records are walked rather than the ids, so an id with no record is left out without an
    // error and an id asked for twice adds no second entity.
    co_return entitiesOf(snapshot.*list, Entity::from, [&](const auto& record) { return requested(ids, record.id); });
}

template <class Entity, auto list, auto name>
morvane::Task<std::vector<Entity>> ListQuery<Entity, list, name>::entitiesMatching(IntentServices& services,
                                                                                   std::string text) {
    const PlannerSnapshot snapshot = co_await intentSnapshot(services.web);
    co_return entitiesOf(snapshot.*list, Entity::from, [&](const auto& record) {
        return containsText(record.*name, text, services.calendar.locale);
    });
}

template <class Entity, auto list, auto name>
morvane::Task<std::vector<Entity>> ListQuery<Entity, list, name>::suggestedEntities(IntentServices& services) {
    const PlannerSnapshot snapshot = co_await intentSnapshot(services.web);
    co_return entitiesOf(snapshot.*list, Entity::from);
}

// The member definitions are visible only in this source file, so each list needs its
// instantiation here. Another ListQuery used elsewhere would fail to link without one.
template struct ListQuery<ClassEntity, &PlannerSnapshot::classes, &PlannerSnapshot::Class::name>;
template struct ListQuery<GoalEntity, &PlannerSnapshot::goals, &PlannerSnapshot::Goal::title>;

morvane::Task<std::vector<AssignmentEntity>> AssignmentQuery::entitiesFor(IntentServices& services,
                                                                          std::vector<std::string> ids) {
    const PlannerSnapshot snapshot = co_await intentSnapshot(services.web);
    co_return entitiesOf(snapshot.items, assignmentMaker(snapshot, services),
                         [&](const auto& item) { return requested(ids, item.id); });
}

morvane::Task<std::vector<AssignmentEntity>> AssignmentQuery::entitiesMatching(IntentServices& services,
                                                                               std::string text) {
    const PlannerSnapshot snapshot = co_await intentSnapshot(services.web);
    co_return entitiesOf(snapshot.items, assignmentMaker(snapshot, services),
                         [&](const auto& item) { return containsText(item.title, text, services.calendar.locale); });
}

morvane::Task<std::vector<AssignmentEntity>> AssignmentQuery::suggestedEntities(IntentServices& services) {
    // The platform's distant future, 4001-01-01 00:00 UTC: after every realistic due date.
    // Kept in milliseconds: the instant type's nanoseconds end in 2262.
    constexpr std::chrono::milliseconds kDistantFuture{64092211200'000};
    const PlannerSnapshot snapshot = co_await intentSnapshot(services.web);
    std::vector<AssignmentEntity> out = entitiesOf(snapshot.items, assignmentMaker(snapshot, services));
    const auto key = [&](const AssignmentEntity& entity) {
        return entity.due ? std::chrono::duration_cast<std::chrono::milliseconds>(entity.due->time_since_epoch())
                          : kDistantFuture;
    };
    // Overdue items come first, as the earliest, and undated ones come last; ties keep the
    // snapshot's order.
    std::stable_sort(out.begin(), out.end(),
                     [&](const AssignmentEntity& a, const AssignmentEntity& b) { return key(a) < key(b); });
    // The cut must follow the sort, or it would keep the first 20 of the snapshot instead of the
    // 20 due earliest.
    if (out.size() > 20) out.resize(20);
    co_return out;
}

void plainPageCall(WebController& web, const std::string& script) {
    if (!web.callIfReady(script)) throw pageNotUsable(web);
}

morvane::Task<std::optional<std::string>> pageCallText(WebController& web, std::string body,
                                                       morvane::JSONObject arguments) {
    const std::optional<WebView::Result> answer =
        co_await web.askIfReady(std::move(body), std::move(arguments), WebController::Needs::anyPage);
    // Three outcomes are kept apart: no answer object means no usable page, an error is the page's
    // own and keeps its message, and an empty value is left for the caller to judge.
    if (!answer) throw pageNotUsable(web);
    if (answer->error) throw PageCallError(*answer->error);
    if (!answer->value) co_return std::nullopt;
    auto text = answer->value->stringValue();
    // A number or an object is treated like a missing answer; MarkGoalDoneIntent turns either into
    // its couldNotRead sentence.
    if (!text) co_return std::nullopt;
    co_return std::string(*text);
}

}  // namespace talvor
