/*
 * Starts study sessions on the page's timer, either with a chosen length and class or as the next
 * one planned. Each definition gives the host a lambda that calls a coroutine, which keeps the
 * intent in its own frame, awaits perform and wraps the dialog. Both performs first await the
 * page's snapshot, and their failures leave as exceptions, not as dialog text.
 */
#include "App/Features/Intents/StudySessionIntents.h"

#include <string_view>

#include "App/Features/Intents/IntentError.h"
#include "App/Web/JSString.h"
#include "Morvane/Model/RecordReading.h"

namespace talvor {

std::int64_t wholeMinutes(double focusMins) {
    // The page may post anything numeric.
    return morvane::record::saturatedWholeNumber(focusMins);
}

morvane::Task<std::string> StartStudySessionIntent::perform(IntentServices& services) const {
    const PlannerSnapshot snapshot = co_await intentSnapshot(services.web);
    // Checked before any call because timerToggle below is a toggle: what it does depends on the
    // state the timer is in.
    if (std::string_view(snapshot.timer.state) != "ready") throw IntentError::timerRunning();
    const std::int64_t n = minutes ? *minutes : wholeMinutes(snapshot.focusMins);
    const std::string count = std::to_string(n);
    // Length, then class, then start, so the timer is set up before it runs. The count is made
    // from an integer and can stand in the script without quoting.
    plainPageCall(services.web, "timerSet(" + count + ", 'focus')");
    // In JavaScript an empty id followed by || null gives null, which stands for no class. Without
    // a klass the page's _timerClassId is left as it was.
    if (klass) plainPageCall(services.web, "_timerClassId = " + jsString(klass->id) + " || null; timerSaveState()");
    plainPageCall(services.web, "timerToggle()");
    if (klass) co_return "Started " + count + " minutes of study for " + klass->name + ".";
    co_return "Started " + count + " minutes of study.";
}

std::string StartNextSessionIntent::dialog(const NextSessionStart& start) {
    const std::string name = start.title.value_or("your session");
    if (std::string_view(start.result) == "started") {
        // Title Essay, 25 minutes and class English give "Started “Essay”: 25 minutes for
        // English." A missing or empty class drops the last part.
        const std::string length = start.minutes ? std::to_string(*start.minutes) + " minutes" : "the timer";
        const std::string forClass =
            start.className && !start.className->empty() ? " for " + *start.className : std::string();
        return "Started \u201C" + name + "\u201D: " + length + forClass + ".";
    }
    if (std::string_view(start.result) == "same") return "\u201C" + name + "\u201D is already going.";
    if (std::string_view(start.result) == "busy") throw IntentError::timerRunning();
    return "No more study sessions are planned for today.";
}

morvane::Task<std::string> StartNextSessionIntent::perform(IntentServices& services) const {
    // Awaited for its failure alone; the snapshot itself is not used.
    co_await intentSnapshot(services.web);
    const std::optional<NextSessionStart> start = co_await services.startNextSession();
    if (!start) throw pageNotUsable(services.web);
    co_return dialog(*start);
}

namespace {

morvane::Task<IntentAnswer> runStartStudySession(IntentServices& services, IntentValues values) {
    StartStudySessionIntent intent;
    // A missing key leaves the field empty, which perform reads as the usual focus length, or as
    // no class.
    if (auto found = values.find("minutes"); found != values.end())
        intent.minutes = std::get<std::int64_t>(found->second);
    if (auto found = values.find("klass"); found != values.end()) {
        const auto& entity = std::get<IntentEntityValue>(found->second);
        intent.klass = ClassEntity{entity.id, entity.title};
    }
    std::string dialog = co_await intent.perform(services);
    co_return IntentAnswer{std::move(dialog), {}};
}

morvane::Task<IntentAnswer> runStartNextSession(IntentServices& services) {
    StartNextSessionIntent intent;
    std::string dialog = co_await intent.perform(services);
    co_return IntentAnswer{std::move(dialog), {}};
}

}  // namespace

IntentDefinition StartStudySessionIntent::definition(IntentServices& services) {
    IntentParameter minutes;
    // This name and "klass" are the keys runStartStudySession looks up, and the ones the action
    // table in IntentFeatures gives.
    minutes.name = "minutes";
    minutes.kind = IntentParameter::Kind::integer;
    minutes.title = "Minutes";
    minutes.description = "How long to study. Leave empty for your usual focus length.";
    // A range but no default: perform has to be able to tell that no length was given.
    minutes.range = {1, 180};
    IntentParameter klass;
    klass.name = "klass";
    klass.kind = IntentParameter::Kind::entity;
    klass.entityType = ClassEntity::kTypeName;
    klass.title = "Class";
    klass.description = "The class this time counts toward.";
    IntentDefinition intent;
    intent.name = "StartStudySessionIntent";
    intent.title = "Start Study Session";
    intent.parameters = {minutes, klass};
    intent.summary = "Study ${klass} for ${minutes} minutes";
    intent.perform = [&services](IntentValues values) { return runStartStudySession(services, std::move(values)); };
    return intent;
}

IntentDefinition StartNextSessionIntent::definition(IntentServices& services) {
    IntentDefinition intent;
    intent.name = "StartNextSessionIntent";
    intent.title = "Start Next Study Session";
    intent.perform = [&services](IntentValues) { return runStartNextSession(services); };
    return intent;
}

}  // namespace talvor
