#pragma once

#include <functional>
#include <string>
#include <vector>

#include <unicode/locid.h>
#include <unicode/timezone.h>

#include "App/Web/WebController.h"
#include "Platform/Clock.h"
#include "Platform/MenuItem.h"
#include "Platform/StatusItem.h"
#include "Shared/WidgetData.h"
#include "Widget/StudyTimerControl.h"

namespace talvor {

// The Study Timer control in the status item's menu, as the widget feed shows it: its value as
// a label, then Start or Pause and, before a run, the feed's preset lengths. Each entry opens
// the "timer" link the control and the widget's buttons open. Follows each snapshot. Other
// entries of the item's menu go below it. Main loop only.
class TimerControlMenu {
public:
    struct Services {
        WebController& web;
        const Clock& clock;
        StatusItem& item;
        const icu::TimeZone& zone;
        icu::Locale locale;
        std::function<void(const std::string& url)> open;
        // The entries below the control's, after a separator (the widget gallery); none, none.
        std::function<std::vector<MenuItem>()> more = nullptr;
    };

    explicit TimerControlMenu(Services services);

    // Hands the item the entries again; called when those of `more` changed.
    void refresh();

    // The entries for `feed`, whose control value is `value`.
    [[nodiscard]] static std::vector<MenuItem> items(const std::optional<WidgetData>& feed,
                                                     const StudyTimerControl::Value& value,
                                                     const std::function<void(const std::string& url)>& open);

private:
    Services services_;
};

}  // namespace talvor
