/*
 * Builds the notification parts and joins them to the page. The planners exist from construction,
 * while the exam question and the button actions wait for a web controller.
 */
#include "App/Features/Notifications/NotificationFeatures.h"

#include <utility>

#include "Platform/UUID.h"

namespace talvor {

// `deps_` is declared after the planners and so initialised last; they read `dependencies` before
// it is moved from.
NotificationFeatures::NotificationFeatures(Dependencies dependencies)
    : due(dependencies.centre, dependencies.defaults, dependencies.clock),
      classes(dependencies.centre, dependencies.defaults, dependencies.clock),
      sessions(dependencies.centre, dependencies.clock),
      keepRunning(dependencies.centre),
      deps_(std::move(dependencies)) {}

void NotificationFeatures::connect(PageBridge::Features& features) {
    features.examAsk = [this](PageBridge::ExamAsk ask, bool notificationsOn) -> morvane::Task<void> {
        // A question before launch has nobody to ask it yet.
        if (exam_) co_await exam_->ask(std::move(ask), notificationsOn, false);
    };
}

void NotificationFeatures::launch(WebController& web) {
    takeResponses(web);
    registerActions();
}

void NotificationFeatures::takeResponses(WebController& web) {
    // The question is made first because the actions keep a reference to it.
    exam_.emplace(web, deps_.windows, deps_.centre, deps_.pageIsShowing);
    actions_.emplace(NotificationActions::Dependencies{web, deps_.windows, deps_.centre, *exam_, newUUID, deps_.quit,
                                                       deps_.showDesktopNotes});
}

void NotificationFeatures::registerActions() {
    // Does nothing before `takeResponses`, which makes the actions.
    if (actions_) actions_->registerCategories();
}

}  // namespace talvor
