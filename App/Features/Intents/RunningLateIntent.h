#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "App/Features/TimerCommands/RunningLate.h"
#include "App/Web/WebController.h"
#include "Morvane/Runtime/Task.h"
#include "Platform/IntentsHost.h"

namespace talvor {

// The "Running Late" intent, for the intents host: one parameter, the minutes.
struct RunningLateIntent {
    struct Parameter {
        std::string_view title, description;
        std::int64_t defaultValue, minimum, maximum;
    };
    static constexpr std::string_view kTitle = "Running Late";
    static constexpr Parameter kMinutes{"Minutes", "How far to push back.", 15, 5, 240};

    std::int64_t minutes = kMinutes.defaultValue;

    // For the intents host: minutes 15 unless given.
    [[nodiscard]] static IntentDefinition definition(WebController& web);

    // "Push today back 15 minutes"
    [[nodiscard]] std::string parameterSummary() const;
    // The dialog text; throws IntentError when the page could not push.
    morvane::Task<std::string> perform(WebController& web) const;
};

}  // namespace talvor
