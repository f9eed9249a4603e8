/*
 * Defines two intents, one that adds an assignment from free text and one that opens an existing
 * assignment, and carries them out through the web page. Each definition() describes the
 * parameters and binds a handler, which unpacks the values by parameter name and calls the
 * intent's perform(). Adding first has the page parse the text as a preview, and creates the
 * assignment only when that preview passes the checks. The handlers hold the services by
 * reference, so the services must outlive the definitions.
 */
#include "App/Features/Intents/AssignmentIntents.h"

#include "App/Features/Intents/IntentError.h"
#include "App/Web/JSString.h"

namespace talvor {

// Runs in the page with raw bound to the argument of that name. The parsed fields are passed
// through, className falls back to the name of the class found by its id, and hasClass is true
// only when there is a classId.
const char* const AddAssignmentIntent::kParseBody =
    "const p = quickAddParse(raw);\n"
    "const c = p && p.classId ? cls(p.classId) : null;\n"
    "return JSON.stringify(Object.assign({}, p, { className: p.className || (c ? c.name : ''), hasClass: !!(p && "
    "p.classId) }));";

morvane::Task<std::string> AddAssignmentIntent::perform(IntentServices& services) const {
    // The result is not used; the parse below starts only once this has completed, and an
    // exception from it ends the intent.
    co_await intentSnapshot(services.web);
    std::string body = kParseBody;
    morvane::JSONObject arguments{{"raw", text}};
    const std::optional<std::string> answer =
        co_await pageCallText(services.web, std::move(body), std::move(arguments));
    const std::optional<QuickAddPreview> preview = answer ? QuickAddPreview::decode(*answer) : std::nullopt;
    const std::string unreadable = "Planner couldn\u2019t read that.";
    if (!preview) throw IntentError::couldNotRead(unreadable);
    // The page's own message is preferred; the general sentence stands in when it gives none.
    if (!preview->ok) throw IntentError::couldNotRead(preview->error ? std::string(*preview->error) : unreadable);
    // Checked before the create call, so text without a recognised class adds nothing.
    if (preview->hasClass != true) throw IntentError::noClass();
    // The page gets the original text again, not the preview, quoted as a JavaScript string. The
    // reply below is worded from the preview.
    plainPageCall(services.web, "quickAddCreate(" + jsString(text) + ")");
    co_return "Added " + services.summary(*preview) + ".";
}

void OpenAssignmentIntent::perform(IntentServices& services) const {
    services.windows.showMainWindow();
    services.web.openAssignment(assignment.id);
}

namespace {

morvane::Task<IntentAnswer> runAddAssignment(IntentServices& services, IntentValues values) {
    // The intent is a local of this coroutine, so it stays alive while its perform() is suspended.
    const AddAssignmentIntent intent{std::get<std::string>(values.at("text"))};
    std::string dialog = co_await intent.perform(services);
    co_return IntentAnswer{std::move(dialog), {}};
}

morvane::Task<IntentAnswer> runOpenAssignment(IntentServices& services, IntentValues values) {
    const auto& entity = std::get<IntentEntityValue>(values.at("assignment"));
    // Only the id matters for opening; the last two fields of the entity are left empty.
    OpenAssignmentIntent{AssignmentEntity{entity.id, entity.title, std::nullopt, std::nullopt}}.perform(services);
    co_return IntentAnswer{};
}

}  // namespace

IntentDefinition AddAssignmentIntent::definition(IntentServices& services) {
    IntentParameter text;
    // This name is the key runAddAssignment looks up and the placeholder in the summary, so the
    // three must change together.
    text.name = "text";
    text.kind = IntentParameter::Kind::text;
    text.title = "Assignment";
    text.description = "A title, a day, a class name, a duration and #high/#med/#low.";
    text.valueRequest = "What should I add?";
    text.required = true;
    IntentDefinition intent;
    intent.name = "AddAssignmentIntent";
    intent.title = "Add Assignment";
    intent.parameters = {text};
    intent.summary = "Add ${text}";
    intent.perform = [&services](IntentValues values) { return runAddAssignment(services, std::move(values)); };
    return intent;
}

IntentDefinition OpenAssignmentIntent::definition(IntentServices& services) {
    IntentParameter assignment;
    assignment.name = "assignment";
    assignment.kind = IntentParameter::Kind::entity;
    assignment.entityType = AssignmentEntity::kTypeName;
    assignment.title = "Assignment";
    assignment.required = true;
    IntentDefinition intent;
    intent.name = "OpenAssignmentIntent";
    intent.title = "Open Assignment";
    intent.parameters = {assignment};
    intent.opensApplication = true;
    intent.perform = [&services](IntentValues values) { return runOpenAssignment(services, std::move(values)); };
    return intent;
}

}  // namespace talvor
