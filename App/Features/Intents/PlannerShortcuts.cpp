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

template <class Entity>
morvane::Task<Values> displayed(morvane::Task<std::vector<Entity>> query) {
    const std::vector<Entity> entities = co_await std::move(query);
    Values out;
    for (const Entity& entity : entities) out.push_back(entity.display());
    co_return out;
}

morvane::Task<Values> displayedAssignments(IntentServices& services,
                                           morvane::Task<std::vector<AssignmentEntity>> query) {
    const std::vector<AssignmentEntity> entities = co_await std::move(query);
    Values out;
    for (const AssignmentEntity& entity : entities) out.push_back(entity.display(services.calendar));
    co_return out;
}

}  // namespace

std::vector<AppShortcut> PlannerShortcuts::appShortcuts() {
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
    {
        IntentEntityType type;
        type.name = ClassEntity::kTypeName;
        type.entitiesFor = [&services](std::vector<std::string> ids) {
            return displayed(ClassQuery::entitiesFor(services, std::move(ids)));
        };
        type.entitiesMatching = [&services](std::string text) {
            return displayed(ClassQuery::entitiesMatching(services, std::move(text)));
        };
        type.suggestedEntities = [&services] { return displayed(ClassQuery::suggestedEntities(services)); };
        host.registerEntityType(std::move(type));
    }
    {
        IntentEntityType type;
        type.name = AssignmentEntity::kTypeName;
        type.entitiesFor = [&services](std::vector<std::string> ids) {
            return displayedAssignments(services, AssignmentQuery::entitiesFor(services, std::move(ids)));
        };
        type.entitiesMatching = [&services](std::string text) {
            return displayedAssignments(services, AssignmentQuery::entitiesMatching(services, std::move(text)));
        };
        type.suggestedEntities = [&services] {
            return displayedAssignments(services, AssignmentQuery::suggestedEntities(services));
        };
        host.registerEntityType(std::move(type));
    }
    {
        IntentEntityType type;
        type.name = GoalEntity::kTypeName;
        type.entitiesFor = [&services](std::vector<std::string> ids) {
            return displayed(GoalQuery::entitiesFor(services, std::move(ids)));
        };
        type.entitiesMatching = [&services](std::string text) {
            return displayed(GoalQuery::entitiesMatching(services, std::move(text)));
        };
        type.suggestedEntities = [&services] { return displayed(GoalQuery::suggestedEntities(services)); };
        host.registerEntityType(std::move(type));
    }
    host.registerIntent(StartStudySessionIntent::definition(services));
    host.registerIntent(StartNextSessionIntent::definition(services));
    host.registerIntent(WhatsDueIntent::definition(services, WhatsDueIntent::Span::today));
    host.registerIntent(WhatsDueIntent::definition(services, WhatsDueIntent::Span::tomorrow));
    host.registerIntent(WhatsDueIntent::definition(services, WhatsDueIntent::Span::thisWeek));
    host.registerIntent(MarkAssignmentDoneIntent::definition(services));
    host.registerIntent(MarkGoalDoneIntent::definition(services));
    host.registerIntent(AddAssignmentIntent::definition(services));
    host.registerIntent(OpenAssignmentIntent::definition(services));
    host.registerIntent(RunningLateIntent::definition(services.web));
    host.setAppShortcuts(PlannerShortcuts::appShortcuts());
}

}  // namespace talvor
