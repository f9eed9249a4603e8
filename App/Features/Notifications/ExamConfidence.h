#pragma once

#include <functional>
#include <string>

#include "App/Web/PageBridge.h"
#include "App/Web/WebController.h"
#include "Morvane/Runtime/Task.h"
#include "Platform/Notifications.h"
#include "Platform/Windows.h"

namespace talvor {

// The page's question how well the student knows an exam's topic, asked as an "EXAM_CONF"
// notification ("exam-conf-" exam "-" topic) while the planner is not in front; the answer
// goes back to the page, whose note comes as a second notification ("exam-note-").
class ExamConfidence {
public:
    using Ask = PageBridge::ExamAsk;

    // `pageIsShowing`: the program is active and its main window is visible, not minimised.
    ExamConfidence(WebController& web, Windows& windows, Notifications& centre, std::function<bool()> pageIsShowing);

    [[nodiscard]] bool pageIsShowing() const { return pageIsShowing_(); }
    morvane::Task<void> ask(Ask ask, bool notificationsOn, bool evenInFront);
    // `conf`: "ok" or "shaky".
    morvane::Task<void> answer(std::string examId, std::string topicId, std::string conf);
    morvane::Task<void> open(std::string examId);

private:
    WebController& web_;
    Windows& windows_;
    Notifications& centre_;
    std::function<bool()> pageIsShowing_;
};

}  // namespace talvor
