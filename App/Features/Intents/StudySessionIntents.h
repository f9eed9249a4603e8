#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "App/Features/Intents/IntentEntities.h"
#include "App/Features/Intents/IntentServices.h"
#include "Morvane/Runtime/Task.h"

namespace talvor {

// Starts a focus run of `minutes` (else the usual focus length), counted toward `klass`.
struct StartStudySessionIntent {
    std::optional<std::int64_t> minutes;  // 1-180, checked by the intents system
    std::optional<ClassEntity> klass;

    // The dialog; fails with timerRunning unless the timer is "ready", and with notReady.
    morvane::Task<std::string> perform(IntentServices& services) const;
    [[nodiscard]] static IntentDefinition definition(IntentServices& services);
};

// Starts the next planned study session of today.
struct StartNextSessionIntent {
    morvane::Task<std::string> perform(IntentServices& services) const;
    [[nodiscard]] static IntentDefinition definition(IntentServices& services);
    // The dialog for the page's answer; IntentError::timerRunning for "busy".
    [[nodiscard]] static std::string dialog(const NextSessionStart& start);
};

// The usual focus length as a whole count: truncated, NaN as 0, clamped into 64 bits.
[[nodiscard]] std::int64_t wholeMinutes(double focusMins);

}  // namespace talvor
