/*
 * Answers reload requests by running the matching provider at once and storing its timeline in
 * place of the previous one, then logging the kind and time. Each request builds a fresh provider
 * from the shared environment_, so the only state kept between reloads is the latest timelines.
 */
#include "Widget/HeadlessWidgetCenter.h"

#include "Morvane/JSON/JSNumber.h"
#include "Widget/PlannerWidgets.h"

namespace talvor {

HeadlessWidgetCenter::HeadlessWidgetCenter(WidgetEnvironment environment, Log log)
    : environment_(std::move(environment)), log_(std::move(log)) {}

void HeadlessWidgetCenter::logReload(std::string_view what, std::string_view kind, double at) const {
    if (log_) log_("widgets: reloaded " + std::string(what) + std::string(kind) + " at " + morvane::jsNumberString(at));
}

void HeadlessWidgetCenter::reloadTimelines(std::initializer_list<std::string_view> kinds) {
    for (const std::string_view kind : kinds) reloadTimeline(kind);
}

void HeadlessWidgetCenter::reloadTimeline(std::string_view kind) {
    const WidgetContext context;
    // Taken before the provider runs, so the log gives the moment the reload began.
    const double now = environment_.now();
    if (kind == PlannerWidgets::kDueToday) {
        dueToday_ = DueProvider(environment_).timeline(context);
    } else if (kind == PlannerWidgets::kSchedule) {
        schedule_ = ScheduleProvider(environment_).timeline(context);
    } else if (kind == PlannerWidgets::kStreak) {
        streak_ = StreakProvider(environment_).timeline(context);
    } else if (kind == PlannerWidgets::kStudyTimer) {
        studyTimer_ = TimerProvider(environment_).timeline(context);
    } else {
        // Leaves before the log line, so an unknown kind, or the control's kind passed here,
        // changes and reports nothing.
        return;  // not a widget of ours
    }
    logReload("", kind, now);
}

void HeadlessWidgetCenter::reloadControls(std::string_view kind) {
    // The control draws nothing here either; its value is the feed's timer, read when drawn.
    if (kind == PlannerWidgets::kStudyTimerControl) logReload("control ", kind, environment_.now());
}

}  // namespace talvor
