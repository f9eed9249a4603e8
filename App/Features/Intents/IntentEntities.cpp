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
    if (web.offline()) throw IntentError::unreachable();
    std::optional<PlannerSnapshot> copy = web.snapshot.get();
    if (!copy || !copy->signedIn || copy->locked) throw IntentError::notReady();
    co_return std::move(*copy);
}

bool containsText(std::string_view text, std::string_view search, const icu::Locale& locale) {
    if (search.empty() || text.empty()) return false;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(locale, status));
    auto* rules = dynamic_cast<icu::RuleBasedCollator*>(collator.get());
    if (U_FAILURE(status) || !rules) return false;
    rules->setStrength(icu::Collator::SECONDARY);
    const icu::UnicodeString pattern = icu::UnicodeString::fromUTF8(search);
    const icu::UnicodeString target = icu::UnicodeString::fromUTF8(text);
    icu::StringSearch searcher(pattern, target, rules, nullptr, status);
    if (U_FAILURE(status)) return false;
    const int32_t found = searcher.first(status);
    return U_SUCCESS(status) && found != USEARCH_DONE;
}

morvane::Task<std::vector<ClassEntity>> ClassQuery::entitiesFor(IntentServices& services,
                                                                std::vector<std::string> ids) {
    const PlannerSnapshot snapshot = co_await intentSnapshot(services.web);
    std::vector<ClassEntity> out;
    for (const auto& record : snapshot.classes)
        if (requested(ids, record.id)) out.push_back(ClassEntity::from(record));
    co_return out;
}

morvane::Task<std::vector<ClassEntity>> ClassQuery::entitiesMatching(IntentServices& services, std::string text) {
    const PlannerSnapshot snapshot = co_await intentSnapshot(services.web);
    std::vector<ClassEntity> out;
    for (const auto& record : snapshot.classes)
        if (containsText(record.name, text, services.calendar.locale)) out.push_back(ClassEntity::from(record));
    co_return out;
}

morvane::Task<std::vector<ClassEntity>> ClassQuery::suggestedEntities(IntentServices& services) {
    const PlannerSnapshot snapshot = co_await intentSnapshot(services.web);
    std::vector<ClassEntity> out;
    for (const auto& record : snapshot.classes) out.push_back(ClassEntity::from(record));
    co_return out;
}

morvane::Task<std::vector<AssignmentEntity>> AssignmentQuery::entitiesFor(IntentServices& services,
                                                                          std::vector<std::string> ids) {
    const PlannerSnapshot snapshot = co_await intentSnapshot(services.web);
    std::vector<AssignmentEntity> out;
    for (const auto& item : snapshot.items)
        if (requested(ids, item.id)) out.push_back(AssignmentEntity::from(snapshot, item, services.calendar));
    co_return out;
}

morvane::Task<std::vector<AssignmentEntity>> AssignmentQuery::entitiesMatching(IntentServices& services,
                                                                               std::string text) {
    const PlannerSnapshot snapshot = co_await intentSnapshot(services.web);
    std::vector<AssignmentEntity> out;
    for (const auto& item : snapshot.items)
        if (containsText(item.title, text, services.calendar.locale))
            out.push_back(AssignmentEntity::from(snapshot, item, services.calendar));
    co_return out;
}

morvane::Task<std::vector<AssignmentEntity>> AssignmentQuery::suggestedEntities(IntentServices& services) {
    // The platform's distant future, 4001-01-01 00:00 UTC: after every realistic due date.
    // Kept in milliseconds: the instant type's nanoseconds end in 2262.
    constexpr std::chrono::milliseconds kDistantFuture{64092211200'000};
    const PlannerSnapshot snapshot = co_await intentSnapshot(services.web);
    std::vector<AssignmentEntity> out;
    for (const auto& item : snapshot.items) out.push_back(AssignmentEntity::from(snapshot, item, services.calendar));
    const auto key = [&](const AssignmentEntity& entity) {
        return entity.due ? std::chrono::duration_cast<std::chrono::milliseconds>(entity.due->time_since_epoch())
                          : kDistantFuture;
    };
    std::stable_sort(out.begin(), out.end(),
                     [&](const AssignmentEntity& a, const AssignmentEntity& b) { return key(a) < key(b); });
    if (out.size() > 20) out.resize(20);
    co_return out;
}

morvane::Task<std::vector<GoalEntity>> GoalQuery::entitiesFor(IntentServices& services, std::vector<std::string> ids) {
    const PlannerSnapshot snapshot = co_await intentSnapshot(services.web);
    std::vector<GoalEntity> out;
    for (const auto& record : snapshot.goals)
        if (requested(ids, record.id)) out.push_back(GoalEntity::from(record));
    co_return out;
}

morvane::Task<std::vector<GoalEntity>> GoalQuery::entitiesMatching(IntentServices& services, std::string text) {
    const PlannerSnapshot snapshot = co_await intentSnapshot(services.web);
    std::vector<GoalEntity> out;
    for (const auto& record : snapshot.goals)
        if (containsText(record.title, text, services.calendar.locale)) out.push_back(GoalEntity::from(record));
    co_return out;
}

morvane::Task<std::vector<GoalEntity>> GoalQuery::suggestedEntities(IntentServices& services) {
    const PlannerSnapshot snapshot = co_await intentSnapshot(services.web);
    std::vector<GoalEntity> out;
    for (const auto& record : snapshot.goals) out.push_back(GoalEntity::from(record));
    co_return out;
}

void plainPageCall(WebController& web, const std::string& script) {
    if (!web.callIfReady(script)) throw pageNotUsable(web);
}

morvane::Task<std::optional<std::string>> pageCallText(WebController& web, std::string body,
                                                       morvane::JSONObject arguments) {
    const std::optional<WebView::Result> answer =
        co_await web.askIfReady(std::move(body), std::move(arguments), WebController::Needs::anyPage);
    if (!answer) throw pageNotUsable(web);
    if (answer->error) throw PageCallError(*answer->error);
    if (!answer->value) co_return std::nullopt;
    auto text = answer->value->stringValue();
    if (!text) co_return std::nullopt;
    co_return std::string(*text);
}

UserCalendar UserCalendar::current(const Clock& clock) {
    return {clock, std::shared_ptr<const icu::TimeZone>(icu::TimeZone::createDefault()), icu::Locale::getDefault()};
}

}  // namespace talvor
