#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <unicode/locid.h>
#include <unicode/timezone.h>

#include "App/Services/PlannerSnapshot.h"
#include "App/Services/QuickAddPreview.h"
#include "App/Timer/NextSessionStart.h"
#include "App/Web/WebController.h"
#include "Morvane/Runtime/Task.h"
#include "Platform/Clock.h"
#include "Platform/IntentsHost.h"
#include "Platform/Windows.h"

namespace talvor {

// The user's clock, calendar zone and locale, as the intents' dates and lists read them.
struct UserCalendar {
    const Clock& clock;
    std::shared_ptr<const icu::TimeZone> zone;
    icu::Locale locale;
};

// What the intents reach. Main loop only.
struct IntentServices {
    WebController& web;
    Windows& windows;
    IntentsHost& host;
    UserCalendar calendar;
    // The timer's "start the next planned session" command; none: the page is not ready or
    // its answer did not read.
    std::function<morvane::Task<std::optional<NextSessionStart>>()> startNextSession;
    // The quick-add summary of a parsed line.
    std::function<std::string(const QuickAddPreview& preview)> summary;
};

}  // namespace talvor
