#pragma once

// Notifications/: what is due (DueNotifications), classes (ClassReminders), study sessions
// (SessionReminders) and the exam question (ExamConfidence); the buttons' answers
// (NotificationActions), the notice that the program keeps running after its window
// closes (KeepRunningNotice), the notice of what a Wayland session takes away (WaylandNotice,
// which the program makes beside them) and the daily reschedule (NotificationCycle); this header
// makes the others once.

#include <chrono>
#include <functional>
#include <optional>

#include "App/Features/Notifications/ClassReminders.h"
#include "App/Features/Notifications/DueNotifications.h"
#include "App/Features/Notifications/ExamConfidence.h"
#include "App/Features/Notifications/KeepRunningNotice.h"
#include "App/Features/Notifications/NotificationActions.h"
#include "App/Features/Notifications/SessionReminders.h"
#include "App/Web/PageBridge.h"
#include "App/Web/WebController.h"
#include "Platform/Clock.h"
#include "Platform/Defaults.h"
#include "Platform/Notifications.h"
#include "Platform/Windows.h"

namespace talvor {

// The program's notifications, made once: the three planners that follow the snapshot, the
// exam question, and the buttons. The planners exist before the web controller (they are among
// its consumers); the question and the buttons, which call the page, come with `launch`.
class NotificationFeatures {
public:
    using Instant = std::chrono::system_clock::time_point;

    struct Dependencies {
        Notifications& centre;
        const Defaults& defaults;
        Windows& windows;
        // The program is active and its main window visible, not minimised.
        std::function<bool()> pageIsShowing;
        const Clock& clock;
        // Quits the program, as its menu's Quit does.
        std::function<void()> quit = nullptr;
        // The Wayland notice's whole text, for a click on the notice.
        std::function<void()> showDesktopNotes = nullptr;
    };

    explicit NotificationFeatures(Dependencies dependencies);

    // The exam question row; the planners take their places in the program's SnapshotFanOut.
    void connect(PageBridge::Features& features);
    // At launch, before anything is posted: registers the buttons and takes the responses.
    void launch(WebController& web);
    // The same in two steps, the responses first.
    void takeResponses(WebController& web);
    void registerActions();

    DueNotifications due;
    ClassReminders classes;
    SessionReminders sessions;
    KeepRunningNotice keepRunning;

private:
    Dependencies deps_;
    std::optional<ExamConfidence> exam_;
    std::optional<NotificationActions> actions_;
};

}  // namespace talvor
