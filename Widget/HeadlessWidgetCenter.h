#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "Platform/Log.h"
#include "Platform/WidgetCenter.h"
#include "Widget/DueProvider.h"
#include "Widget/ScheduleProvider.h"
#include "Widget/StreakProvider.h"
#include "Widget/TimerProvider.h"

namespace talvor {

// The widgets' timelines as talvor-widgets keeps them: a reload runs that kind's provider on
// the real files, keeps the timeline it made and logs "widgets: reloaded <kind> at <seconds>".
// WidgetHost draws them.
class HeadlessWidgetCenter final : public WidgetCenter {
public:
    HeadlessWidgetCenter(WidgetEnvironment environment, Log log);

    [[nodiscard]] bool offersControls() const override { return true; }
    void reloadTimelines(std::initializer_list<std::string_view> kinds) override;
    void reloadControls(std::string_view kind) override;

    // The latest timeline of each widget; none before its first reload.
    [[nodiscard]] const std::optional<Timeline<DueEntry>>& dueToday() const { return dueToday_; }
    [[nodiscard]] const std::optional<Timeline<ScheduleEntry>>& schedule() const { return schedule_; }
    [[nodiscard]] const std::optional<Timeline<StreakEntry>>& streak() const { return streak_; }
    [[nodiscard]] const std::optional<Timeline<TimerEntry>>& studyTimer() const { return studyTimer_; }

private:
    void reloadTimeline(std::string_view kind);
    void logReload(std::string_view what, std::string_view kind, double at) const;

    WidgetEnvironment environment_;
    Log log_;
    std::optional<Timeline<DueEntry>> dueToday_;
    std::optional<Timeline<ScheduleEntry>> schedule_;
    std::optional<Timeline<StreakEntry>> streak_;
    std::optional<Timeline<TimerEntry>> studyTimer_;
};

}  // namespace talvor
