#pragma once

#include <string>
#include <vector>

#include "App/Features/Intents/CompletionIntents.h"
#include "App/Features/Intents/IntentServices.h"
#include "App/Web/PageBridge.h"
#include "Morvane/Runtime/Task.h"
#include "Platform/AppActions.h"
#include "Platform/IntentsHost.h"
#include "Platform/Notifications.h"

namespace talvor {

// The program's intents, made at launch: the host with everything offered to it, the goal
// phrases among the snapshot's consumers, and each intent a student starts by hand as one of
// the program's actions, whose answer (or failure) comes back as a notification.
class IntentFeatures {
public:
    // An action and the intent it runs; `parameter` names the intent's one parameter it takes
    // (an entity's by its id), or is empty.
    struct Action {
        std::string name, intent, parameter;
    };
    // start-study-session, running-late 15, mark-done 'a1', …
    [[nodiscard]] static const std::vector<Action>& actions();

    struct Services {
        WebController& web;
        Windows& windows;
        Notifications& notifications;
        UserCalendar calendar;
        std::function<morvane::Task<std::optional<NextSessionStart>>()> startNextSession;
        std::function<std::string(const QuickAddPreview& preview)> summary;
    };

    explicit IntentFeatures(Services services);

    // Offers the entity types, intents and shortcuts, then adds the actions.
    void offer(AppActions& actions);

    // What the action comes to as the notification's text: the dialog (with the records it
    // answers with one a line, in place of the dialog's own list of them), the failure's
    // sentence, or what is missing; empty for nothing to say.
    morvane::Task<std::string> answer(Action action, AppActions::Value value);

    IntentsHost host;
    GoalShortcuts goalShortcuts{host};

private:
    morvane::Task<void> run(Action action, AppActions::Value value);

    Notifications& notifications_;
    IntentServices services_;
};

}  // namespace talvor
