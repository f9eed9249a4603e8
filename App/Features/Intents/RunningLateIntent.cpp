/*
 * Pushes today's plan back by a number of minutes and words the result as a dialog. The definition
 * describes the minutes to the host; its lambda makes the intent and passes it to answer, which
 * awaits perform and wraps the text.
 */
#include "App/Features/Intents/RunningLateIntent.h"

#include <optional>

#include "App/Features/Intents/IntentEntities.h"
#include "App/Features/Intents/IntentError.h"

namespace talvor {

std::string RunningLateIntent::parameterSummary() const {
    return "Push today back " + std::to_string(minutes) + " minutes";
}

namespace {

// Takes the intent by value: perform reads minutes again after waiting for the page, so the object
// has to stay alive in this frame until then.
morvane::Task<IntentAnswer> answer(WebController& web, RunningLateIntent late) {
    std::string dialog = co_await late.perform(web);
    co_return IntentAnswer{std::move(dialog), {}};
}

}  // namespace

IntentDefinition RunningLateIntent::definition(WebController& web) {
    IntentParameter parameter;
    parameter.name = "minutes";
    parameter.kind = IntentParameter::Kind::integer;
    parameter.title = std::string(kMinutes.title);
    parameter.description = std::string(kMinutes.description);
    parameter.range = {kMinutes.minimum, kMinutes.maximum};
    parameter.defaultValue = kMinutes.defaultValue;
    IntentDefinition intent;
    intent.name = "RunningLateIntent";
    intent.title = std::string(kTitle);
    intent.parameters = {parameter};
    intent.summary = "Push today back ${minutes} minutes";
    intent.perform = [&web](IntentValues values) {
        // The minutes must be present as an integer by now: at throws for a missing key and
        // std::get for another type.
        return answer(web, RunningLateIntent{std::get<std::int64_t>(values.at("minutes"))});
    };
    return intent;
}

morvane::Task<std::string> RunningLateIntent::perform(WebController& web) const {
    const std::optional<RunningLate::Outcome> outcome =
        co_await RunningLate::push(web, minutes, WebController::WhileOffline::giveUp);
    if (!outcome) throw pageNotUsable(web);
    // Any result but "moved" counts as nothing to move. A message that came with the move is used
    // as the dialog, with a full stop added.
    if (std::string_view(outcome->result) != "moved") co_return "Nothing\u2019s left to move today.";
    if (outcome->message && !outcome->message->empty()) co_return *outcome->message + ".";
    co_return "Pushed back " + std::to_string(minutes) + " minutes.";
}

}  // namespace talvor
