#include "App/Features/Intents/IntentFeatures.h"

#include <exception>

#include "App/Features/Intents/PlannerShortcuts.h"

namespace talvor {

const std::vector<IntentFeatures::Action>& IntentFeatures::actions() {
    static const std::vector<Action> table{
        {"start-study-session", "StartStudySessionIntent", ""},
        {"start-next-session", "StartNextSessionIntent", ""},
        {"whats-due-today", "WhatsDueTodayIntent", ""},
        {"whats-due-tomorrow", "WhatsDueTomorrowIntent", ""},
        {"whats-due-this-week", "WhatsDueThisWeekIntent", ""},
        {"add-assignment", "AddAssignmentIntent", "text"},
        {"running-late", "RunningLateIntent", "minutes"},
        {"mark-done", "MarkAssignmentDoneIntent", "assignment"},
        {"mark-goal-done", "MarkGoalDoneIntent", "goal"},
        {"open-assignment", "OpenAssignmentIntent", "assignment"},
    };
    return table;
}

IntentFeatures::IntentFeatures(Services services)
    : notifications_(services.notifications),
      services_{services.web,
                services.windows,
                host,
                std::move(services.calendar),
                std::move(services.startNextSession),
                std::move(services.summary)} {}

void IntentFeatures::offer(AppActions& actions) {
    offerIntents(host, services_);
    for (const Action& action : IntentFeatures::actions()) {
        const IntentDefinition* intent = host.intent(action.intent);
        AppActions::Parameter kind = AppActions::Parameter::none;
        for (const IntentParameter& parameter : intent->parameters)
            if (parameter.name == action.parameter)
                kind = parameter.kind == IntentParameter::Kind::integer ? AppActions::Parameter::integer
                                                                        : AppActions::Parameter::text;
        actions.add(action.name, kind,
                    [this, action](AppActions::Value value) { morvane::spawn(run(action, std::move(value))); });
    }
}

morvane::Task<std::string> IntentFeatures::answer(Action action, AppActions::Value value) {
    IntentValues values;
    const IntentParameter* parameter = nullptr;
    if (const IntentDefinition* intent = host.intent(action.intent))
        for (const IntentParameter& declared : intent->parameters)
            if (declared.name == action.parameter) parameter = &declared;
    const auto* number = std::get_if<std::int64_t>(&value);
    const auto* text = std::get_if<std::string>(&value);
    if (parameter && number) values.emplace(parameter->name, *number);
    if (parameter && text && parameter->kind != IntentParameter::Kind::entity) values.emplace(parameter->name, *text);
    if (parameter && text && parameter->kind == IntentParameter::Kind::entity) {
        // The id of a record the entity's query knows, as the desktop would have stored it.
        std::vector<std::string> ids(1, *text);
        std::vector<IntentEntityValue> found;
        std::string failure;
        try {
            auto query = host.entityType(parameter->entityType)->entitiesFor(std::move(ids));
            found = co_await std::move(query);
        } catch (const std::exception& error) {
            failure = error.what();
        }
        if (!failure.empty()) co_return failure;
        if (found.empty()) co_return parameter->valueRequest.value_or(parameter->title + "?");
        values.emplace(parameter->name, found.front());
    }
    const IntentOutcome outcome = co_await host.perform(action.intent, std::move(values));
    std::string answer = outcome.text;
    // A dialog names the records it answers with after its colon ("2 things are due today: A
    // and B."); the lines below name each once, with its class and day.
    if (const std::size_t colon = answer.find(": "); !outcome.value.empty() && colon != std::string::npos)
        answer.resize(colon + 1);
    for (const IntentEntityValue& record : outcome.value) {
        answer += (answer.empty() ? "" : "\n") + record.title;
        if (record.subtitle && !record.subtitle->empty()) answer += " \u00B7 " + *record.subtitle;
    }
    co_return answer;
}

morvane::Task<void> IntentFeatures::run(Action action, AppActions::Value value) {
    const std::string text = co_await answer(action, std::move(value));
    if (text.empty()) co_return;  // opening an assignment shows it
    const IntentDefinition* intent = host.intent(action.intent);
    Notifications::Content content;
    content.title = intent ? intent->title : action.name;
    content.body = text;
    content.sound = false;
    // Made apart: g++ 12 destroys a braced initialiser inside a co_await twice.
    Notifications::Request request{"intent-" + action.name, std::move(content), {}};
    co_await notifications_.add(std::move(request));
}

}  // namespace talvor
