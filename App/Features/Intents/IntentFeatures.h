#pragma once

// Intents/: the program's actions for the desktop and the student's scripts: the intents a student
// runs (AssignmentIntents, CompletionIntents, DueIntents, StudySessionIntents, RunningLateIntent),
// the records they choose from (IntentEntities), their failures (IntentError), the clock, zone
// and locale they read (IntentServices) and the ready-made phrases (PlannerShortcuts); this
// header makes them at launch.

#include <cstddef>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "App/Features/Intents/CompletionIntents.h"
#include "App/Features/Intents/IntentServices.h"
#include "App/Services/NotificationLimit.h"
#include "App/Web/PageBridge.h"
#include "Morvane/Runtime/Task.h"
#include "Platform/AppActions.h"
#include "Platform/IntentsHost.h"
#include "Platform/Log.h"
#include "Platform/Notifications.h"
#include "Platform/ShortQuote.h"

namespace talvor {

// The program's intents, made at launch: the host with everything offered to it, the goal
// phrases among the snapshot's consumers, and each intent a student starts by hand as one of
// the program's actions, whose answer (or failure) comes back as a notification of at most
// kLongestAnswer bytes, within the notifications' limit of a minute. At most kMaxWaiting
// actions run at once (each may wait for the page), started in the order they came; of those
// that wait for their turn only the newest kMaxWaiting are kept, and the log says once how many
// were dropped.
class IntentFeatures {
public:
    // An action and the intent it runs; `parameter` names the intent's parameter it takes (an
    // entity's by its id), or is empty; `second` the one its text half takes, when the action
    // takes an integer and a text ("(45, 'c1')"), an empty text leaving it out.
    struct Action {
        std::string name, intent, parameter, second;
    };
    // start-study-session, running-late 15, mark-done 'a1', start-study-session-for (45, 'c1'), …
    [[nodiscard]] static const std::vector<Action>& actions();

    static constexpr std::size_t kMaxWaiting = 8;
    static constexpr std::size_t kLongestAnswer = kLongestShownText;

    struct Services {
        WebController& web;
        Windows& windows;
        Notifications& notifications;
        UserCalendar calendar;
        std::function<morvane::Task<std::optional<NextSessionStart>>()> startNextSession;
        std::function<std::string(const QuickAddPreview& preview)> summary;
        Log log = [](const std::string&) {};
    };

    explicit IntentFeatures(Services services);

    // Offers the entity types, intents and shortcuts, then adds the actions; from then on the
    // titles of the records the page lists are remembered for the actions that name them later.
    void offer(AppActions& actions);

    // What the action comes to as the notification's text: the dialog (with the records it
    // answers with one a line, in place of the dialog's own list of them), the failure's
    // sentence, or what is missing; empty for nothing to say. An id the entity's query does not
    // know (a record done or gone since) goes to the intent under the title last seen for it,
    // else the id, so that the intent tells what became of it; an intent that opens the program
    // takes the id as it is, without asking the page.
    morvane::Task<std::string> answer(Action action, AppActions::Value value);

    IntentsHost host;
    GoalShortcuts goalShortcuts{host};

private:
    struct Waiting {
        Action action;
        AppActions::Value value;
    };
    void enqueue(Action action, AppActions::Value value);
    void startWaiting();
    morvane::Task<void> runThenNext(Waiting waiting);
    morvane::Task<void> run(Action action, AppActions::Value value);
    void remember(const std::optional<PlannerSnapshot>& snapshot);
    [[nodiscard]] std::string titleOf(const std::string& type, const std::string& id) const;

    Notifications& notifications_;
    IntentServices services_;
    Log log_;
    NotificationLimit answers_;
    std::deque<Waiting> waiting_;
    std::size_t running_ = 0;
    std::size_t dropped_ = 0;
    // By entity type and id: the titles of the records the page listed, from the lists last
    // remembered.
    std::map<std::pair<std::string, std::string>, std::string> titles_;
    std::vector<PlannerSnapshot::Item> items_;
    std::vector<PlannerSnapshot::Goal> goals_;
};

}  // namespace talvor
