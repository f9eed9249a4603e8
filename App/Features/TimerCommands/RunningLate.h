#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "App/Features/TimerCommands/TimerHotKey.h"
#include "App/Services/HotKeyTable.h"
#include "App/Web/WebController.h"
#include "Morvane/Runtime/Task.h"
#include "Platform/Defaults.h"
#include "Platform/HotKeys.h"
#include "Platform/IntentsHost.h"
#include "Platform/SystemBeep.h"
#include "Shared/SnapshotDecoding.h"

namespace talvor {

// Running late: the page pushes the rest of today's plan back (its own `runningLate`) and the
// program reports what the page's toast said, in the on-screen display or as an intent's
// answer. Reached by Super+Alt+L, the URL route "late" and the intent. Main loop only.
namespace RunningLate {

inline constexpr const char* kName = hotKeyTable::runningLate.name;
inline const KeyCombination kKeys = hotKeyTable::runningLate.keys();

// The page's answer.
struct Outcome {
    decoding::Text result;  // "moved", "none", or "missing" when the page lacks the functions
    std::optional<decoding::Text> message;

    static Outcome decode(const morvane::JSONObject& object);
    [[nodiscard]] static std::optional<Outcome> decode(std::string_view json);
    friend bool operator==(const Outcome&, const Outcome&) = default;
};

struct Services {
    WebController& web;
    const Defaults& defaults;
    TimerHotKey& display;
};

// The page script, run with the argument `mins`.
extern const char* const kScript;

// To the nearest multiple of 5 (halves away from zero), within 5 to 240: 7 -> 5, 8 -> 10.
[[nodiscard]] std::int64_t roundedMinutes(std::int64_t minutes);

// Binds the hot key, which pushes by `MacSettings::lateMinutes`.
void install(HotKeys& keys, Services services);
// Waits up to 20 s for the page (as `whileOffline` says while it is offline), then asks it to
// push; none when it could not.
morvane::Task<std::optional<Outcome>> push(
    WebController& web, std::int64_t minutes,
    WebController::WhileOffline whileOffline = WebController::WhileOffline::keepWaiting);
// Pushes in a task of its own and shows the result; beeps when there is none.
void pushAndShow(Services services, std::int64_t minutes);

}  // namespace RunningLate

}  // namespace talvor
