#pragma once

#include <string>

#include "App/Features/Intents/IntentEntities.h"
#include "App/Features/Intents/IntentServices.h"
#include "Morvane/Runtime/Task.h"

namespace talvor {

// Adds an assignment from one line of quick-add text, without a window.
struct AddAssignmentIntent {
    std::string text;  // as the system passes it, untrimmed

    // The page parses the line (with the class's name filled in), then creates it:
    // "Added " + summary + "."; couldNotRead, noClass, notReady, or a page error unchanged.
    morvane::Task<std::string> perform(IntentServices& services) const;
    [[nodiscard]] static IntentDefinition definition(IntentServices& services);

    // The body of the parse call; its one argument is "raw".
    static const char* const kParseBody;
};

// Brings the main window forward and opens one assignment in the page once it is ready.
struct OpenAssignmentIntent {
    AssignmentEntity assignment;

    void perform(IntentServices& services) const;
    [[nodiscard]] static IntentDefinition definition(IntentServices& services);
};

}  // namespace talvor
