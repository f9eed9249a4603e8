#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "Morvane/Runtime/Task.h"

namespace talvor {

// One record offered as an intent's parameter or result: what the system stores (the id) and
// shows (title, subtitle).
struct IntentEntityValue {
    std::string type;
    std::string id;
    std::string title;
    std::optional<std::string> subtitle;
    friend bool operator==(const IntentEntityValue&, const IntentEntityValue&) = default;
};

using IntentParameterValue = std::variant<std::int64_t, std::string, IntentEntityValue, bool>;
using IntentValues = std::map<std::string, IntentParameterValue, std::less<>>;

struct IntentParameter {
    enum class Kind { integer, text, entity, boolean };
    std::string name;
    Kind kind = Kind::text;
    std::string entityType;  // for `entity`: the registered type it takes
    std::string title;
    std::optional<std::string> description;
    // Inclusive; the system takes no value outside it.
    std::optional<std::pair<std::int64_t, std::int64_t>> range;
    // What the system asks when a required value is missing.
    std::optional<std::string> valueRequest;
    bool required = false;
    // Taken when no value is given.
    std::optional<IntentParameterValue> defaultValue;
};

// What an intent gives back when it succeeds: a dialog (maybe empty) and a list of records.
struct IntentAnswer {
    std::string dialog;
    std::vector<IntentEntityValue> value;
};

struct IntentDefinition {
    std::string name;  // the type name, its persistent identifier
    std::string title;
    std::vector<IntentParameter> parameters;
    // Parameter names stand in it as "${name}": "Study ${klass} for ${minutes} minutes".
    std::optional<std::string> summary;
    bool opensApplication = false;
    // Fails by throwing: what() is the sentence the system shows. None: the intent is declared
    // but performed elsewhere.
    std::function<morvane::Task<IntentAnswer>(IntentValues values)> perform;
    // False: offered nowhere by the system; run only from the buttons that make it.
    bool isDiscoverable = true;
};

struct IntentEntityType {
    std::string name;  // the type display: "Class"
    std::function<morvane::Task<std::vector<IntentEntityValue>>(std::vector<std::string> ids)> entitiesFor;
    std::function<morvane::Task<std::vector<IntentEntityValue>>(std::string text)> entitiesMatching;
    std::function<morvane::Task<std::vector<IntentEntityValue>>()> suggestedEntities;
};

// Phrases carry "${applicationName}" and may name a parameter ("${goal}").
struct AppShortcut {
    std::string intent;
    std::vector<std::string> phrases;
    std::string shortTitle;
    std::string systemImage;
};

// What performing an intent came to: its answer, the sentence of its failure, or the system's
// refusal to run it with those values (a missing required value gives its value request).
struct IntentOutcome {
    enum class Kind { answered, failed, refused };
    Kind kind = Kind::answered;
    std::string text;  // the dialog, the failure's sentence, or why it was refused
    std::vector<IntentEntityValue> value;
    friend bool operator==(const IntentOutcome&, const IntentOutcome&) = default;
};

// The desktop's intents system as the program offers itself to it. Linux has none: nothing
// invokes an intent there, so this host only keeps what was offered and runs an intent the
// way the system would when a test (or a future host) asks. Main loop only.
class IntentsHost {
public:
    void registerIntent(IntentDefinition intent);
    void registerEntityType(IntentEntityType type);
    void setAppShortcuts(std::vector<AppShortcut> shortcuts) { shortcuts_ = std::move(shortcuts); }
    // Asks the system to read the parameterised phrases' values again; counted.
    void updateAppShortcutParameters() { ++parameterUpdates_; }

    [[nodiscard]] const IntentDefinition* intent(std::string_view name) const;
    [[nodiscard]] const IntentEntityType* entityType(std::string_view name) const;
    [[nodiscard]] const std::vector<AppShortcut>& appShortcuts() const { return shortcuts_; }
    [[nodiscard]] int parameterUpdates() const { return parameterUpdates_; }

    // Fills in the declared defaults, checks the values against the declared parameters (kind,
    // range, required), then runs the intent.
    morvane::Task<IntentOutcome> perform(std::string name, IntentValues values);

private:
    std::vector<IntentDefinition> intents_;
    std::vector<IntentEntityType> entityTypes_;
    std::vector<AppShortcut> shortcuts_;
    int parameterUpdates_ = 0;
};

}  // namespace talvor
