#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "Morvane/Logic/PlannerContext.h"
#include "Morvane/Logic/Timer/StudyTimer/StudyTimerEffect.h"
#include "Morvane/Logic/Timer/StudyTimer/TimerHandle.h"
#include "Morvane/Model/FieldWrite.h"
#include "Morvane/Model/PlannerData.h"

namespace morvane {

// Everything the study timer reaches outside itself. The embedder implements it; the
// library holds none. The host must outlive the timer, which never owns it.
//
// Every action and completion handed to the host runs later on the main loop and may outlive
// the call; the timer makes each one hold it weakly, so one that runs after the timer is
// gone does nothing.
class StudyTimerHost {
public:
    using Action = std::function<void()>;

    virtual ~StudyTimerHost() = default;

    // The current document, read fresh at each use. Copies are cheap; the timer keeps no
    // reference into it across another host call.
    [[nodiscard]] virtual PlannerData data() const = 0;
    // Runs `change` once, before returning, on the current document and keeps the result.
    virtual void mutate(const std::function<void(PlannerData&)>& change) = 0;
    [[nodiscard]] virtual const PlannerContext& context() const = 0;
    [[nodiscard]] virtual std::optional<std::string> userId() const = 0;
    [[nodiscard]] virtual bool sharingBlocked() const = 0;
    // Local storage of this installation that survives restarts.
    [[nodiscard]] virtual std::optional<std::string> storageGet(std::string_view key) = 0;
    virtual void storageSet(std::string_view key, std::string_view value) = 0;
    // Delays and periods in milliseconds; zero or negative delays run as soon as possible.
    virtual TimerHandle setTimeout(Action action, double delay) = 0;
    virtual TimerHandle setInterval(Action action, double period) = 0;
    // Ignores an absent, finished or already cleared handle.
    virtual void clearTimer(std::optional<TimerHandle> handle) = 0;
    virtual void runLater(Action action) = 0;
    // In [0, 1), as Math.random.
    virtual double random() = 0;
    [[nodiscard]] virtual bool showsPushHint() const = 0;
    virtual void openTimerDialog() = 0;
    virtual void closeTimerDialog() = 0;
    virtual void toast(std::string_view message, std::string_view kind) = 0;
    virtual void toastAction(std::string_view message, std::string_view label, Action action) = 0;
    // Writes single fields of the signed-in user's cloud document; `completion` runs once,
    // with true on success.
    virtual void writeCloudFields(FieldWrites fields, std::function<void(bool)> completion) = 0;
    virtual void perform(const StudyTimerEffect& effect) = 0;
};

}  // namespace morvane
