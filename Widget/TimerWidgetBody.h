#pragma once

#include "Widget/TimerProvider.h"
#include "Widget/WidgetView.h"

namespace talvor {

// The Study Timer widget for one timeline entry: the sign-in prompt without a signed-in feed
// holding a timer; else the clock, the progress bar, the status and the run button, with up to
// two presets beside it in the medium family. The entry's date, never the wall clock, decides
// whether a run has ended.
[[nodiscard]] WidgetView timerWidgetView(const TimerEntry& entry, WidgetFamily family);

}  // namespace talvor
