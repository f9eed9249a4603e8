/*
 * Keeps the registered intents and entity types, and runs an intent by name. A run looks up the
 * definition, fills in and checks the values parameter by parameter, then awaits the intent's own
 * task. Refusals and standard exceptions both come back as outcomes, so a caller tells them apart
 * by kind.
 */
#include "Platform/IntentsHost.h"

#include <exception>
#include <utility>

namespace talvor {
namespace {

// Why the system would not run the intent with this value; none when it would.
std::optional<std::string> refusal(const IntentParameter& parameter, const IntentParameterValue& value) {
    using Kind = IntentParameter::Kind;
    // The variant must hold the type that matches the declared kind; an entity must also carry the
    // declared entity type.
    const bool kindFits = (parameter.kind == Kind::integer && std::holds_alternative<std::int64_t>(value)) ||
                          (parameter.kind == Kind::text && std::holds_alternative<std::string>(value)) ||
                          (parameter.kind == Kind::boolean && std::holds_alternative<bool>(value)) ||
                          (parameter.kind == Kind::entity && std::holds_alternative<IntentEntityValue>(value) &&
                           std::get<IntentEntityValue>(value).type == parameter.entityType);
    if (!kindFits) return parameter.title + ": not a value of this kind.";
    if (parameter.range && std::holds_alternative<std::int64_t>(value)) {
        const std::int64_t number = std::get<std::int64_t>(value);
        // Both ends are allowed: with a range of 5 to 180, 180 passes and 181 is refused.
        if (number < parameter.range->first || number > parameter.range->second)
            return parameter.title + ": " + std::to_string(number) + " is outside " +
                   std::to_string(parameter.range->first) + "-" + std::to_string(parameter.range->second) + ".";
    }
    return std::nullopt;
}

}  // namespace

void IntentsHost::registerIntent(IntentDefinition intent) {
    // Adding may move the stored definitions, so a pointer got earlier from intent must not be
    // used after this.
    intents_.push_back(std::move(intent));
}

void IntentsHost::registerEntityType(IntentEntityType type) {
    entityTypes_.push_back(std::move(type));
}

const IntentDefinition* IntentsHost::intent(std::string_view name) const {
    // The first definition registered under a name is the one found; a later duplicate is never
    // reached.
    for (const IntentDefinition& intent : intents_)
        if (intent.name == name) return &intent;
    return nullptr;
}

const IntentEntityType* IntentsHost::entityType(std::string_view name) const {
    for (const IntentEntityType& type : entityTypes_)
        if (type.name == name) return &type;
    return nullptr;
}

morvane::Task<IntentOutcome> IntentsHost::perform(std::string name, IntentValues values) {
    using Kind = IntentOutcome::Kind;
    const IntentDefinition* definition = intent(name);
    if (!definition || !definition->perform) co_return IntentOutcome{Kind::refused, name + " is not offered.", {}};
    for (const IntentParameter& parameter : definition->parameters) {
        auto given = values.find(parameter.name);
        // A default goes into the values themselves, so it is checked like a given value and
        // reaches the intent.
        if (given == values.end() && parameter.defaultValue)
            given = values.emplace(parameter.name, *parameter.defaultValue).first;
        if (given == values.end()) {
            if (parameter.required)
                co_return IntentOutcome{Kind::refused, parameter.valueRequest.value_or(parameter.title), {}};
            // An optional parameter with neither value nor default stays absent from the map the
            // intent receives.
            continue;
        }
        // The first misfit in declaration order ends the run, before the intent has started.
        if (auto reason = refusal(parameter, given->second)) co_return IntentOutcome{Kind::refused, *reason, {}};
    }
    IntentOutcome outcome;
    try {
        // The call sits inside the try with the await, so an exception thrown while making the
        // task also becomes a failed outcome.
        auto running = definition->perform(std::move(values));
        IntentAnswer answer = co_await std::move(running);
        outcome = IntentOutcome{Kind::answered, std::move(answer.dialog), std::move(answer.value)};
    } catch (const std::exception& failure) {
        outcome = IntentOutcome{Kind::failed, failure.what(), {}};
    }
    co_return outcome;
}

}  // namespace talvor
