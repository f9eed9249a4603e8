/*
 * Turns the program's named actions into runs of intents and shows their answers as notifications.
 * offer must come first: it registers the intents with the host, adds an action for each row of
 * the table and watches the page's snapshot for titles. From then on an action goes through
 * enqueue, waits its turn in startWaiting, and is carried by runThenNext and run to answer, which
 * builds the intent's values and performs it. The queue, the running count and the remembered
 * titles are shared through this object, so it has to outlive the actions and tasks that point to
 * it.
 */
#include "App/Features/Intents/IntentFeatures.h"

#include <exception>

#include "App/Features/Intents/IntentEntities.h"
#include "App/Features/Intents/PlannerShortcuts.h"
#include "Morvane/JSON/ASCII.h"
#include "Platform/ShortQuote.h"

namespace talvor {

// Each row is the action's name, its intent and up to two parameter names. They are matched as
// text against the definitions the host holds, so renaming an intent or a parameter means changing
// it here too.
const std::vector<IntentFeatures::Action>& IntentFeatures::actions() {
    static const std::vector<Action> table{
        {"start-study-session", "StartStudySessionIntent", "", ""},
        {"start-study-session-for", "StartStudySessionIntent", "minutes", "klass"},
        {"start-next-session", "StartNextSessionIntent", "", ""},
        {"whats-due-today", "WhatsDueTodayIntent", "", ""},
        {"whats-due-tomorrow", "WhatsDueTomorrowIntent", "", ""},
        {"whats-due-this-week", "WhatsDueThisWeekIntent", "", ""},
        {"add-assignment", "AddAssignmentIntent", "text", ""},
        {"running-late", "RunningLateIntent", "minutes", ""},
        {"mark-done", "MarkAssignmentDoneIntent", "assignment", ""},
        {"mark-goal-done", "MarkGoalDoneIntent", "goal", ""},
        {"open-assignment", "OpenAssignmentIntent", "assignment", ""},
    };
    return table;
}

// Members are set in the order the class declares them, not the order written here: host exists
// before services_ takes a reference to it, and log_ is filled before answers_ reads it.
IntentFeatures::IntentFeatures(Services services)
    : notifications_(services.notifications),
      services_{services.web,
                services.windows,
                host,
                std::move(services.calendar),
                std::move(services.startNextSession),
                std::move(services.summary)},
      log_(std::move(services.log)),
      answers_(log_, "the program's actions answered more than " + std::to_string(NotificationLimit::kPerMinute) +
                         " times in a minute: the rest of their answers are left out") {}

void IntentFeatures::offer(AppActions& actions) {
    // Comes before the loop, which reads each intent's definition back from the host to learn the
    // kind of its parameter.
    offerIntents(host, services_);
    for (const Action& action : IntentFeatures::actions()) {
        const IntentDefinition* intent = host.intent(action.intent);
        AppActions::Parameter kind = AppActions::Parameter::none;
        // An action with an empty parameter name matches nothing here and stays none.
        // start-study-session-for names a second parameter, so it takes an integer and a text;
        // running-late takes its minutes as an integer; mark-done takes the assignment's id as
        // text.
        for (const IntentParameter& parameter : intent->parameters)
            if (parameter.name == action.parameter)
                kind = !action.second.empty()                             ? AppActions::Parameter::integerAndText
                       : parameter.kind == IntentParameter::Kind::integer ? AppActions::Parameter::integer
                                                                          : AppActions::Parameter::text;
        actions.add(action.name, kind, [this, action](AppActions::Value value) { enqueue(action, std::move(value)); });
    }
    // Takes the snapshot that is already there; the observer below takes the later ones.
    remember(services_.web.snapshot.get());
    services_.web.snapshot.observe([this] { remember(services_.web.snapshot.get()); });
}

void IntentFeatures::remember(const std::optional<PlannerSnapshot>& snapshot) {
    if (!snapshot || (snapshot->items == items_ && snapshot->goals == goals_)) return;
    // Every record a long session ever listed is more than anyone names again.
    constexpr std::size_t kMostRemembered = 20'000;
    // Cleared before the current lists are added, so the titles now on the page are put back at
    // once. Titles otherwise stay when their records leave the lists, which lets titleOf still
    // name one that is done.
    if (titles_.size() > kMostRemembered) titles_.clear();
    items_ = snapshot->items;
    goals_ = snapshot->goals;
    for (const PlannerSnapshot::Item& item : items_) titles_[{AssignmentEntity::kTypeName, item.id}] = item.title;
    for (const PlannerSnapshot::Goal& goal : goals_) titles_[{GoalEntity::kTypeName, goal.id}] = goal.title;
}

std::string IntentFeatures::titleOf(const std::string& type, const std::string& id) const {
    const auto found = titles_.find({type, id});
    return found == titles_.end() ? id : found->second;
}

void IntentFeatures::enqueue(Action action, AppActions::Value value) {
    waiting_.push_back({std::move(action), std::move(value)});
    // The oldest waiting action gives way: with eight running and eight waiting, one more pushes
    // out the first of those that wait.
    if (waiting_.size() > kMaxWaiting) {
        waiting_.pop_front();
        ++dropped_;
    }
    startWaiting();
}

void IntentFeatures::startWaiting() {
    while (running_ < kMaxWaiting && !waiting_.empty()) {
        // Counted here rather than inside the task, so the loop's bound holds whether or not the
        // task has begun.
        ++running_;
        morvane::spawn(runThenNext(std::move(waiting_.front())));
        waiting_.pop_front();
    }
    // Told when the queue has drained, so a burst gives one line with the total instead of a line
    // for each drop.
    if (waiting_.empty() && dropped_ > 0) {
        log_("dropped " + std::to_string(dropped_) + " actions that waited behind newer ones");
        dropped_ = 0;
    }
}

morvane::Task<void> IntentFeatures::runThenNext(Waiting waiting) {
    co_await run(std::move(waiting.action), std::move(waiting.value));
    // The slot is given back before startWaiting looks, or the next action would still find it
    // taken.
    --running_;
    startWaiting();
}

morvane::Task<std::string> IntentFeatures::answer(Action action, AppActions::Value value) {
    const IntentDefinition* intent = host.intent(action.intent);
    // Null for an empty name, a name the intent does not declare, or an intent the host does not
    // have. A part given for null is skipped below and never reaches the intent.
    const auto declared = [&](const std::string& name) -> const IntentParameter* {
        if (intent)
            for (const IntentParameter& parameter : intent->parameters)
                if (!name.empty() && parameter.name == name) return &parameter;
        return nullptr;
    };
    // The pair (45, 'c1') becomes two entries, 45 for minutes and c1 for klass; (45, '') becomes
    // the first alone.
    std::vector<std::pair<const IntentParameter*, std::variant<std::int64_t, std::string>>> given;
    if (const auto* number = std::get_if<std::int64_t>(&value)) given.emplace_back(declared(action.parameter), *number);
    if (const auto* text = std::get_if<std::string>(&value)) given.emplace_back(declared(action.parameter), *text);
    if (const auto* pair = std::get_if<std::pair<std::int64_t, std::string>>(&value)) {
        given.emplace_back(declared(action.parameter), pair->first);
        if (!pair->second.empty()) given.emplace_back(declared(action.second), pair->second);
    }
    IntentValues values;
    for (const auto& [parameter, part] : given) {
        if (!parameter) continue;
        if (const auto* number = std::get_if<std::int64_t>(&part)) {
            values.emplace(parameter->name, *number);
            continue;
        }
        const std::string& text = std::get<std::string>(part);
        if (parameter->kind != IntentParameter::Kind::entity) {
            values.emplace(parameter->name, text);
            continue;
        }
        // Opening never waits on the planner being signed in, and never fails.
        if (intent->opensApplication) {
            values.emplace(parameter->name, IntentEntityValue{parameter->entityType, text, text, std::nullopt});
            continue;
        }
        // The id of a record the entity's query knows, as the desktop would have stored it.
        std::vector<std::string> ids(1, text);
        std::vector<IntentEntityValue> found;
        std::string failure;
        // A query that throws ends the action with the exception's message as its answer, and the
        // intent is not performed.
        try {
            auto query = host.entityType(parameter->entityType)->entitiesFor(std::move(ids));
            found = co_await std::move(query);
        } catch (const std::exception& error) {
            failure = error.what();
        }
        if (!failure.empty()) co_return failure;
        if (!found.empty()) {
            values.emplace(parameter->name, found.front());
        } else if (parameter->required) {
            values.emplace(parameter->name, IntentEntityValue{parameter->entityType, text,
                                                              titleOf(parameter->entityType, text), std::nullopt});
        } else {
            // A parameter titled "Class" gives "Planner couldn’t find that class."
            const std::string kind = morvane::ascii::lowered(parameter->title);
            co_return "Planner couldn\u2019t find that " + kind + ".";
        }
    }
    const IntentOutcome outcome = co_await host.perform(action.intent, std::move(values));
    // With records, "2 things are due today: A and B." is cut to "2 things are due today:" and A
    // and B follow on their own lines. Without records the text stays whole, so "Started “Essay”:
    // 25 minutes." keeps what stands after its colon.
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
    // The action is copied in, not moved, because its name is needed again below for the title and
    // the request's id.
    const std::string text = co_await answer(action, std::move(value));
    if (text.empty()) co_return;  // opening an assignment shows it
    // Asked after the check for empty text, so an action with nothing to say does not ask for a
    // place in the minute's limit.
    if (!answers_.admitted()) co_return;
    const IntentDefinition* intent = host.intent(action.intent);
    Notifications::Content content;
    content.title = intent ? intent->title : action.name;
    // The answer may echo what the action carried: a line of any length.
    content.body = shortQuote(text, kLongestAnswer);
    content.sound = false;
    // Made apart: g++ 12 destroys a braced initialiser inside a co_await twice.
    Notifications::Request request{"intent-" + action.name, std::move(content), {}};
    co_await notifications_.add(std::move(request));
}

}  // namespace talvor
