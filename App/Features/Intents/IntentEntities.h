#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "App/Features/Intents/IntentError.h"
#include "App/Features/Intents/IntentServices.h"
#include "App/Services/PlannerSnapshot.h"
#include "Morvane/Runtime/Task.h"
#include "Platform/IntentsHost.h"

namespace talvor {

// The planner's records as the intents system chooses, shows and searches them. Each carries
// what its intents read; `display` is what the system shows.
struct ClassEntity {
    static constexpr const char* kTypeName = "Class";
    std::string id, name;

    static ClassEntity from(const PlannerSnapshot::Class& record) { return {record.id, record.name}; }
    [[nodiscard]] IntentEntityValue display() const { return {kTypeName, id, name, std::nullopt}; }
};

struct AssignmentEntity {
    static constexpr const char* kTypeName = "Assignment";
    std::string id, title;
    std::optional<std::string> className;
    std::optional<PlannerSnapshot::Instant> due;

    // The class by the item's classId (none when no class has it), the due text parsed in
    // the user's zone.
    static AssignmentEntity from(const PlannerSnapshot& snapshot, const PlannerSnapshot::Item& item,
                                 const UserCalendar& calendar);
    // The class name (an empty one counts), then "Due " + "Tue, Mar 4" in the user's locale
    // and zone, joined by " · "; the empty text with neither. With `nearDays`, a due date on
    // today or tomorrow reads "Due today" or "Due tomorrow".
    [[nodiscard]] std::string subtitle(const UserCalendar& calendar, bool nearDays = false) const;
    [[nodiscard]] IntentEntityValue display(const UserCalendar& calendar, bool nearDays = false) const {
        return {kTypeName, id, title, subtitle(calendar, nearDays)};
    }
};

struct GoalEntity {
    static constexpr const char* kTypeName = "Goal";
    std::string id, title;

    static GoalEntity from(const PlannerSnapshot::Goal& record) { return {record.id, record.title}; }
    [[nodiscard]] IntentEntityValue display() const { return {kTypeName, id, title, "Personal goal"}; }
};

// The ready check every query and most intents begin with: waits up to 20 s for the page
// (the outcome of the wait is not used), then a copy of the snapshot when there is one,
// signed in and unlocked; else IntentError::notReady. An offline page fails it at once with
// IntentError::unreachable.
morvane::Task<PlannerSnapshot> intentSnapshot(WebController& web);

// The failure of an intent that found no usable page: unreachable while the page is offline,
// else notReady.
[[nodiscard]] IntentError pageNotUsable(const WebController& web);

// Whether `text` holds `search` under the locale's comparison that ignores case (ICU string
// search at secondary strength); an empty search holds in nothing.
[[nodiscard]] bool containsText(std::string_view text, std::string_view search, const icu::Locale& locale);

// The three entity queries. `entitiesFor` and `entitiesMatching` keep the snapshot's order;
// each fails only with IntentError::notReady.
// The classes and the goals: one list of the snapshot's records, each an id and a name.
template <class Entity, auto list, auto name>
struct ListQuery {
    static morvane::Task<std::vector<Entity>> entitiesFor(IntentServices& services, std::vector<std::string> ids);
    static morvane::Task<std::vector<Entity>> entitiesMatching(IntentServices& services, std::string text);
    static morvane::Task<std::vector<Entity>> suggestedEntities(IntentServices& services);
};
using ClassQuery = ListQuery<ClassEntity, &PlannerSnapshot::classes, &PlannerSnapshot::Class::name>;
using GoalQuery = ListQuery<GoalEntity, &PlannerSnapshot::goals, &PlannerSnapshot::Goal::title>;

struct AssignmentQuery {
    static morvane::Task<std::vector<AssignmentEntity>> entitiesFor(IntentServices& services,
                                                                    std::vector<std::string> ids);
    static morvane::Task<std::vector<AssignmentEntity>> entitiesMatching(IntentServices& services, std::string text);
    // The 20 due first (stable), undated ones as due at 4001-01-01.
    static morvane::Task<std::vector<AssignmentEntity>> suggestedEntities(IntentServices& services);
};

// A plain page call: the script runs only while the page is ready. Sends nothing and fails
// with IntentError::notReady otherwise, so no intent reports success for a call never made.
void plainPageCall(WebController& web, const std::string& script);

// A page call with a result, awaited whatever the load state: its text answer, none for an
// answer that is missing or not text; a thrown page error passes as PageCallError.
morvane::Task<std::optional<std::string>> pageCallText(WebController& web, std::string body,
                                                       morvane::JSONObject arguments);

}  // namespace talvor
