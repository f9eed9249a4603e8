/*
 * Maps a click on a notification's button or body to its work. `registerCategories` hands the
 * centre the table of buttons and a handler; the handler flattens each response into a `Tap`, and
 * `handle` chooses the work by action name, then by category for a default click. The ids in a tap
 * come from the user info stored when the notification was posted, so a branch that needs an id
 * does nothing when it is absent.
 */
#include "App/Features/Notifications/NotificationActions.h"

#include <utility>

#include "App/Features/Notifications/KeepRunningNotice.h"
#include "App/Features/Notifications/WaylandNotice.h"
#include "App/Web/JSString.h"

namespace talvor {

namespace {

// A missing key gives nullopt, while a key stored with an empty string still counts as present.
std::optional<std::string> infoText(const Notifications::Content& content, const char* key) {
    const auto found = content.userInfo.find(key);
    return found == content.userInfo.end() ? std::nullopt : std::optional<std::string>(found->second);
}

}  // namespace

NotificationActions::NotificationActions(Dependencies dependencies) : deps_(std::move(dependencies)) {}

// `handle` compares these action names as plain strings, so a name changed here must change there
// too, or its button does nothing.
std::vector<Notifications::Category> NotificationActions::categories() {
    const Notifications::Action stopAlarm{"stopAlarm", "Stop Alarm"};
    const Notifications::Action addFive{"addFive", "+5 Minutes"};
    return {
        {"DUE", {{"markDone", "Mark Done"}, {"remindLater", "Remind Me in 1 Hour"}}},
        {"TIMER", {stopAlarm, addFive, {"startBreak", "Start Break"}}},
        {"TIMER_BREAK", {stopAlarm, addFive}},
        {"CLASS", {}},
        {"SESSION", {{"startSession", "Start Session"}}},
        {"EXAM_CONF", {{"examOk", "Got it"}, {"examShaky", "Still shaky"}}},
        // Its "Open" is the default action, which every notice lists under that title.
        {KeepRunningNotice::kCategory, {{"quit", "Quit"}}},
    };
}

NotificationActions::Tap NotificationActions::tap(const Notifications::Response& response) {
    const Notifications::Content& content = response.content;
    return {response.action,
            infoText(content, "assignmentId"),
            infoText(content, "sessionId"),
            infoText(content, "examId"),
            infoText(content, "topicId"),
            content.title,
            content.body,
            content.category};
}

void NotificationActions::registerCategories() {
    deps_.centre.setCategories(categories());
    // The handler keeps `this`, so this object must stay at its address for as long as the centre
    // may deliver responses.
    deps_.centre.setResponseHandler([this](Notifications::Response response) { return handle(tap(response)); });
}

std::string NotificationActions::markDoneScript(const std::string& assignmentId) {
    return "setCompleted(" + jsString(assignmentId) + ", true)";
}

morvane::Task<void> NotificationActions::handle(Tap tap) {
    WebController& web = deps_.web;
    const std::string& action = tap.action;
    if (action == "markDone") {
        if (!tap.assignmentId) co_return;
        co_await web.callWhenReady(markDoneScript(*tap.assignmentId));
    } else if (action == "remindLater") {
        // With assignment "a7" the identifier is "later-a7", the same for each later click;
        // without one, a fresh UUID keeps the copies apart. The copy keeps its category, and so
        // the same buttons, and comes after 3600 seconds, the hour its button names.
        Notifications::Request request{"later-" + (tap.assignmentId ? *tap.assignmentId : deps_.newUUID()),
                                       {tap.title, "", tap.body, true, tap.category, {}},
                                       Notifications::IntervalTrigger{3600}};
        // Without this id, "Mark Done" on the copy would do nothing and a click on it would open
        // no assignment.
        if (tap.assignmentId) request.content.userInfo.emplace("assignmentId", *tap.assignmentId);
        co_await deps_.centre.add(std::move(request));
    } else if (action == "stopAlarm") {
        co_await web.callWhenReady(kStopAlarmScript);
    } else if (action == "addFive") {
        co_await web.callWhenReady(kAddFiveScript);
    } else if (action == "startBreak") {
        co_await web.callWhenReady(kStartBreakScript);
    } else if (action == "startSession") {
        if (!tap.sessionId) co_return;
        co_await startSession(*tap.sessionId);
    } else if (action == "examOk" || action == "examShaky") {
        // Both ids are required, because the page looks up the answer by exam and topic together.
        if (!tap.examId || !tap.topicId) co_return;
        co_await deps_.exam.answer(*tap.examId, *tap.topicId, action == "examOk" ? "ok" : "shaky");
    } else if (action == "quit") {
        if (deps_.quit) deps_.quit();
    } else if (action == Notifications::kDefaultAction) {
        // This notice's click leads to its own text, so it returns before the main window is
        // brought forward.
        if (tap.category == WaylandNotice::kCategory) {
            if (deps_.showDesktopNotes) deps_.showDesktopNotes();
            co_return;
        }
        if (tap.category == "EXAM_CONF") {
            // `open` shows the main window itself; the other branch covers a question that carries
            // no exam id.
            if (tap.examId)
                co_await deps_.exam.open(*tap.examId);
            else
                deps_.windows.showMainWindow();
            co_return;
        }
        // The remaining categories share this path, including the keep-running notice, whose click
        // only has to bring the window back.
        deps_.windows.showMainWindow();
        if (tap.assignmentId) web.openAssignment(*tap.assignmentId);
    }
}

morvane::Task<void> NotificationActions::startSession(std::string sessionId) {
    WebController& web = deps_.web;
    // Made whatever the page's state: the page function answers for itself.
    morvane::JSONObject arguments{{"sid", sessionId}};
    const std::optional<WebView::Result> result =
        co_await web.askWhenReady(kStartSessionBody, std::move(arguments), WebController::Needs::anyPage);
    // The page's function returns "started", "same", "busy" or "gone". Only the last two need the
    // student's attention, so the first two end here without raising the window, as does an error
    // or an answer that isn't a string.
    if (!result || result->error || !result->value || !result->value->stringValue()) co_return;
    const std::string& answer = *result->value->stringValue();
    if (answer == "busy") {
        // The window comes up first so that the message the script shows can be seen.
        deps_.windows.showMainWindow();
        web.callIfReady(kBusyScript);
    } else if (answer == "gone") {
        deps_.windows.showMainWindow();
        web.callIfReady(kGoneScript);
    }
}

}  // namespace talvor
