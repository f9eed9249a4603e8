#pragma once

#include <vector>

#include "App/Features/Intents/IntentServices.h"
#include "Platform/IntentsHost.h"

namespace talvor {

// The ready-made shortcuts of the program's intents: nine, with their phrases in order, each
// phrase ending with the application's name.
struct PlannerShortcuts {
    [[nodiscard]] static std::vector<AppShortcut> appShortcuts();
};

// Offers the entity types with their queries, every intent and the shortcuts to the host.
void offerIntents(IntentsHost& host, IntentServices& services);

}  // namespace talvor
