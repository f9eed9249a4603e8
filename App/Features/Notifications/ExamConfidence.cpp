/*
 * Puts the page's question about an exam topic to the student as a notification, and carries the
 * answer back to the page. `ask` posts the question with both ids in its user info, so a later
 * click can name them again to `answer` or `open`. `answer` awaits the page's reply and posts a
 * second notification only when that reply holds a note. `open` needs the exam's id alone.
 */
#include "App/Features/Notifications/ExamConfidence.h"

#include <utility>

#include "App/Web/JSString.h"

namespace talvor {

ExamConfidence::ExamConfidence(WebController& web, Windows& windows, Notifications& centre,
                               std::function<bool()> pageIsShowing)
    : web_(web), windows_(windows), centre_(centre), pageIsShowing_(std::move(pageIsShowing)) {}

morvane::Task<void> ExamConfidence::ask(Ask ask, bool notificationsOn, bool evenInFront) {
    if (!notificationsOn) co_return;
    // `evenInFront` skips only this check; with notifications off, nothing is posted either way.
    if (!evenInFront && pageIsShowing()) co_return;
    // Exam "e1" and topic "t2" give "exam-conf-e1-t2", so a repeated question has the same
    // identifier.
    Notifications::Request request{"exam-conf-" + ask.examId + "-" + ask.topicId,
                                   {"How well do you know " + ask.topic + "?",
                                    ask.exam,
                                    "Optional. Shaky gets another pass before the exam.",
                                    true,
                                    "EXAM_CONF",
                                    {{"examId", ask.examId}, {"topicId", ask.topicId}}},
                                   std::monostate{}};
    co_await centre_.add(std::move(request));
}

morvane::Task<void> ExamConfidence::answer(std::string examId, std::string topicId, std::string conf) {
    // The ids are copied here, not moved, because the note's identifier below needs them again.
    morvane::JSONObject arguments{{"aid", examId}, {"tid", topicId}, {"conf", conf}};
    const std::optional<WebView::Result> result = co_await web_.askWhenReady(
        "return window.__plannerExamConf(aid, tid, conf)", std::move(arguments), WebController::Needs::anyPage);
    if (!result || result->error || !result->value) co_return;
    const auto answer = result->value->objectValue();
    if (!answer) co_return;
    const auto status = (*answer)["result"];
    const auto note = (*answer)["note"];
    // Each value is tested for presence and then for being a string before it is read. A missing
    // or empty note posts nothing, even with status "ok".
    if (!status || !status->stringValue() || *status->stringValue() != "ok" || !note || !note->stringValue() ||
        note->stringValue()->empty())
        co_return;
    const auto topic = (*answer)["topic"];
    // A missing topic doesn't hold the note back; it goes out with an empty title.
    std::string title = topic && topic->stringValue() ? *topic->stringValue() : std::string();
    Notifications::Request request{"exam-note-" + examId + "-" + topicId,
                                   {std::move(title), "", *note->stringValue(), false, "", {}},
                                   std::monostate{}};
    co_await centre_.add(std::move(request));
}

morvane::Task<void> ExamConfidence::open(std::string examId) {
    windows_.showMainWindow();
    // The id becomes a script literal, since a quote inside a bare id would break the script it is
    // joined into.
    const std::string exam = jsString(examId);
    co_await web_.callWhenReady("if (typeof examModeOn === 'function' && examModeOn() && asgn(" + exam +
                                ")) { navigate('exams'); examPick(" + exam + "); }");
}

}  // namespace talvor
