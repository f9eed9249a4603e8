#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "App/Features/Notifications/ExamConfidence.h"
#include "App/Web/PageDestinations.h"
#include "App/Web/WebController.h"
#include "Morvane/Runtime/Task.h"
#include "Platform/Notifications.h"
#include "Platform/Windows.h"

namespace talvor {

// The buttons of every notification the program posts, and what a click on one does: a page
// call, the main window brought forward, one more notification, or the program quit.
class NotificationActions {
public:
    // One click, as the response gives it.
    struct Tap {
        std::string action;
        std::optional<std::string> assignmentId, sessionId, examId, topicId;
        std::string title, body, category;
    };

    struct Dependencies {
        WebController& web;
        Windows& windows;
        Notifications& centre;
        ExamConfidence& exam;
        // A new random UUID in upper case, for a remind-later copy without an assignment.
        std::function<std::string()> newUUID;
        // Quits the program, as its menu's Quit does.
        std::function<void()> quit = nullptr;
        // Shows the whole text of the notice of what the desktop session takes away.
        std::function<void()> showDesktopNotes = nullptr;
    };

    explicit NotificationActions(Dependencies dependencies);

    // The seven categories and their buttons, in order.
    [[nodiscard]] static std::vector<Notifications::Category> categories();
    [[nodiscard]] static Tap tap(const Notifications::Response& response);
    // Registers the categories with the centre and takes its responses; once, at launch, before
    // anything is posted.
    void registerCategories();
    // Ends when the chosen work is done, waits included; an assignment opened by a click on the
    // notification is started and not awaited.
    morvane::Task<void> handle(Tap tap);

    // The page's scripts, built once for every caller.
    [[nodiscard]] static std::string markDoneScript(const std::string& assignmentId);
    static constexpr const char* kStopAlarmScript = "typeof timerStopAlarm === 'function' && timerStopAlarm()";
    static constexpr const char* kAddFiveScript =
        "typeof timerAddAfterEnd === 'function' && typeof _timerMore !== 'undefined' && _timerMore && "
        "timerAddAfterEnd()";
    static constexpr const char* kStartBreakScript =
        "typeof timerStopAlarm === 'function' && timerStopAlarm(); if (timerUIState() === 'ready') { "
        "timerSet(S.settings.timerBreak || 5, 'break'); timerToggle(); }";
    static constexpr const char* kStartSessionBody =
        "const s = livePlanSessions().find(x => x.id === sid);\n"
        "if (!s || s.done || !asgn(s.assignmentId) || asgn(s.assignmentId).completed) return 'gone';\n"
        "if (_timerSessionId === sid) return 'same';\n"
        "if (_timerRunning || timerUIState() !== 'ready') return 'busy';\n"
        "planStartSessionTimer(sid);\n"
        "return 'started';";
    static constexpr const char* kBusyScript =
        "openToolsModal(); toast('A timer is already running. End or discard it first to start this session.', "
        "'info')";
    static constexpr const char* kGoneScript = PageDestinations::kDashboard;

private:
    morvane::Task<void> startSession(std::string sessionId);

    Dependencies deps_;
};

}  // namespace talvor
