#pragma once

#include <string>
#include <variant>

// What the study timer asks its host to do outside the library (StudyTimer::Effect).
namespace morvane::StudyTimerEffects {

struct KeepAwake {  // keep the display awake, or let it sleep again
    bool on;
    friend bool operator==(const KeepAwake&, const KeepAwake&) = default;
};
struct Alarm {  // start or stop the end-of-run alarm sound
    bool on;
    friend bool operator==(const Alarm&, const Alarm&) = default;
};
struct NotifyEnd {  // post a local notification
    std::string title;
    std::string body;
    friend bool operator==(const NotifyEnd&, const NotifyEnd&) = default;
};
struct FocusStart {  // start looping this focus sound
    std::string id;
    friend bool operator==(const FocusStart&, const FocusStart&) = default;
};
struct FocusTarget {  // glide the focus sound's gain to `gain` over `seconds`
    double gain;
    double seconds;
    friend bool operator==(const FocusTarget&, const FocusTarget&) = default;
};
struct FocusStop {  // fade the focus sound out over `seconds`, then stop it
    double seconds;
    friend bool operator==(const FocusStop&, const FocusStop&) = default;
};
struct SessionDone {  // the timer just ticked this plan session done
    std::string id;
    friend bool operator==(const SessionDone&, const SessionDone&) = default;
};
struct PipOpen {  // open the pop-out window; `automatic` when the timer opened it by itself
    bool automatic;
    friend bool operator==(const PipOpen&, const PipOpen&) = default;
};
struct RenderPage {  // redraw the planner's views from the current document
    friend bool operator==(const RenderPage&, const RenderPage&) = default;
};
struct PipFocus {  // bring the open pop-out to the front
    friend bool operator==(const PipFocus&, const PipFocus&) = default;
};
struct PipClose {  // close the pop-out
    friend bool operator==(const PipClose&, const PipClose&) = default;
};

}  // namespace morvane::StudyTimerEffects

namespace morvane {

using StudyTimerEffect =
    std::variant<StudyTimerEffects::KeepAwake, StudyTimerEffects::Alarm, StudyTimerEffects::NotifyEnd,
                 StudyTimerEffects::FocusStart, StudyTimerEffects::FocusTarget, StudyTimerEffects::FocusStop,
                 StudyTimerEffects::SessionDone, StudyTimerEffects::PipOpen, StudyTimerEffects::RenderPage,
                 StudyTimerEffects::PipFocus, StudyTimerEffects::PipClose>;

}  // namespace morvane
