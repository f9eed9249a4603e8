/*
 * Registers the planner's entity types, intents and shortcut phrases with the intents host. Each
 * entity type is built from a query class and a display function, and its lambdas hold the
 * services by reference, so the services must outlive the host's use of them. A question from the
 * host calls one of these lambdas, which makes the query and hands it to displayed; that awaits
 * the entities and turns them into the values the host shows. Intents, entity types and shortcuts
 * refer to each other by name alone.
 */
#include "App/Features/Intents/PlannerShortcuts.h"

#include "App/Features/Intents/AssignmentIntents.h"
#include "App/Features/Intents/CompletionIntents.h"
#include "App/Features/Intents/DueIntents.h"
#include "App/Features/Intents/IntentEntities.h"
#include "App/Features/Intents/RunningLateIntent.h"
#include "App/Features/Intents/StudySessionIntents.h"
#include "App/Features/TimerCommands/RunningLate.h"

namespace talvor {
namespace {

using Values = std::vector<IntentEntityValue>;

// A free coroutine that takes both arguments by value, so they live in its frame until the query
// has ended. If the lambdas below were coroutines themselves, their captures would live in the
// lambda object and could be gone before the query finished. The values keep the query's order,
// and no entities give an empty list.
template <class Entity, class Show>
morvane::Task<Values> displayed(morvane::Task<std::vector<Entity>> query, Show show) {
    const std::vector<Entity> entities = co_await std::move(query);
    Values out;
    for (const Entity& entity : entities) out.push_back(show(entity));
    co_return out;
}

// An entity type whose questions `Query` answers, each entity shown as `show` makes it.
template <class Query, class Entity, class Show>
IntentEntityType entityType(IntentServices& services, Show show) {
    IntentEntityType type;
    // The same name an intent's entity parameter gives as its entityType, which is how an id is
    // led to the right query.
    type.name = Entity::kTypeName;
    type.entitiesFor = [&services, show](std::vector<std::string> ids) {
        return displayed(Query::entitiesFor(services, std::move(ids)), show);
    };
    type.entitiesMatching = [&services, show](std::string text) {
        return displayed(Query::entitiesMatching(services, std::move(text)), show);
    };
    type.suggestedEntities = [&services, show] { return displayed(Query::suggestedEntities(services), show); };
    return type;
}

}  // namespace

std::vector<AppShortcut> PlannerShortcuts::appShortcuts() {
    // An unexpanded placeholder, as ${goal} is below: to C++ both are plain text. The first field
    // of each shortcut has to equal the name in the intent's definition, such as
    // "RunningLateIntent".
    const std::string app = "${applicationName}";
    return {
        {"StartStudySessionIntent",
         {"Start a study session in " + app, "Study with " + app},
         "Start Study Session",
         "timer"},
        {"StartNextSessionIntent",
         {"Start my next study session in " + app, "Start my planned session in " + app},
         "Start Next Session",
         "play.circle"},
        {"WhatsDueTodayIntent",
         {"What's due today in " + app, "What do I have due in " + app},
         "What's Due Today",
         "checklist"},
        {"WhatsDueTomorrowIntent",
         {"What's due tomorrow in " + app, "What do I have due tomorrow in " + app},
         "What's Due Tomorrow",
         "calendar"},
        {"WhatsDueThisWeekIntent",
         {"What's due this week in " + app, "What do I have due this week in " + app},
         "What's Due This Week",
         "calendar.badge.clock"},
        {"AddAssignmentIntent",
         {"Add an assignment to " + app, "Add homework in " + app},
         "Add Assignment",
         "plus.circle"},
        {"RunningLateIntent",
         {"I'm running late in " + app, "Push my plan back in " + app},
         "Running Late",
         "clock.arrow.circlepath"},
        {"MarkAssignmentDoneIntent",
         {"Mark an assignment done in " + app, "Check off homework in " + app},
         "Mark Done",
         "checkmark.circle"},
        {"MarkGoalDoneIntent",
         {"Mark ${goal} done in " + app, "I did ${goal} in " + app, "Mark a goal done in " + app},
         "Mark Goal Done",
         "target"},
    };
}

void offerIntents(IntentsHost& host, IntentServices& services) {
    // Serves classes and goals, whose display takes no arguments. An assignment's display also
    // takes the user's calendar, which its own lambda reads through services at each call instead
    // of keeping a copy.
    const auto shown = [](const auto& entity) { return entity.display(); };
    host.registerEntityType(entityType<ClassQuery, ClassEntity>(services, shown));
    host.registerEntityType(entityType<AssignmentQuery, AssignmentEntity>(
        services, [&services](const AssignmentEntity& entity) { return entity.display(services.calendar); }));
    host.registerEntityType(entityType<GoalQuery, GoalEntity>(services, shown));
    host.registerIntent(StartStudySessionIntent::definition(services));
    host.registerIntent(StartNextSessionIntent::definition(services));
    // One definition function makes three separate intents, told apart by the span.
    host.registerIntent(WhatsDueIntent::definition(services, WhatsDueIntent::Span::today));
    host.registerIntent(WhatsDueIntent::definition(services, WhatsDueIntent::Span::tomorrow));
    host.registerIntent(WhatsDueIntent::definition(services, WhatsDueIntent::Span::thisWeek));
    host.registerIntent(MarkAssignmentDoneIntent::definition(services));
    host.registerIntent(MarkGoalDoneIntent::definition(services));
    host.registerIntent(AddAssignmentIntent::definition(services));
    host.registerIntent(OpenAssignmentIntent::definition(services));
    // This intent works with the page alone, so it gets the web controller and not the whole set
    // of services.
    host.registerIntent(RunningLateIntent::definition(services.web));
    host.setAppShortcuts(PlannerShortcuts::appShortcuts());
}

}  // namespace talvor
