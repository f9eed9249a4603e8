#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "App/Services/PlannerSnapshot.h"
#include "App/Web/WebController.h"
#include "Morvane/Runtime/MainLoop.h"
#include "Platform/Clock.h"
#include "Platform/Defaults.h"
#include "Platform/NotePanel.h"
#include "Platform/Presence.h"

namespace talvor {

// The away prompt's view record: the minutes away (at least 1) and its two answers.
struct AwayPrompt {
    std::int64_t minutes = 1;
    std::function<void()> remove, keep;

    // "You were away for 3 min", "Count It", then "Remove Away Time" as the default button.
    [[nodiscard]] NoteView view() const;
};

// Notices that the student left the machine during a focus run on this device (no input for
// "idleMinutes", or sleep, sleeping displays or lock), pauses the page's timer, and on return
// asks whether the away time counts; the answer corrects the paused timer and resumes it. Reads
// the timer only from the web controller's snapshot and acts only through page scripts. Main
// loop only.
class IdleWatcher {
public:
    struct Services {
        WebController& web;
        const Defaults& defaults;
        Presence& presence;
        NotePanel& panel;
        const Clock& clock;  // the wall clock: it runs on during sleep
    };

    static constexpr morvane::MainLoop::Duration kPollInterval{10'000};
    static constexpr const char* kPauseScript = "if (timerUIState() === 'running') timerToggle()";

    explicit IdleWatcher(Services services);
    ~IdleWatcher();
    IdleWatcher(const IdleWatcher&) = delete;
    IdleWatcher& operator=(const IdleWatcher&) = delete;

    // Starts the poll and listens to sleep, wake, the displays' sleep and wake, lock and unlock, for
    // the life of the watcher.
    void install();

    // Away 89 s -> 1, 90 s -> 2 (halves away from zero), 20 s -> 1.
    [[nodiscard]] static std::int64_t promptMinutes(double secondsAway);
    // The corrections, with N whole seconds.
    [[nodiscard]] static std::string removeScript(std::int64_t seconds);
    [[nodiscard]] static std::string keepScript(std::int64_t seconds);

private:
    struct Away {
        PlannerSnapshot::Instant start, pausedAt;
        bool confirmed = false;
    };

    void check();
    void leftNow();
    void record();
    void prompt(const Away& away);
    void finish(bool remove);
    void closePanel();
    [[nodiscard]] bool focusRunningHere() const;
    // The threshold in seconds; 0 or less is off, as is one too large for 64 bits.
    [[nodiscard]] std::int64_t thresholdSeconds() const;

    Services services_;
    morvane::MainLoop& loop_;
    std::optional<Away> away_;
    std::optional<morvane::TimerId> poll_;
    bool panelShown_ = false;
    // The prompt's actions hold this weakly: once the watcher is gone they do nothing.
    std::shared_ptr<IdleWatcher*> self_;
};

}  // namespace talvor
