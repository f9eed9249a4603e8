#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "Morvane/Runtime/Task.h"
#include "Platform/Clock.h"
#include "Platform/IntentsHost.h"
#include "Platform/OpenURLService.h"
#include "Shared/WidgetTicks.h"

namespace talvor {

// An id as one piece of a URL path: ASCII letters, digits and ! $ & ' ( ) * + , - . : = @ _ ~
// stay, every other byte of its UTF-8 becomes %XX (upper case). `keepSlash` keeps "/" too, for
// links whose id may span pieces; without it "a/b" -> "a%2Fb".
[[nodiscard]] std::string escapedPathComponent(std::string_view id, bool keepSlash);

// What the widgets' buttons and the Study Timer control do. Each writes or removes tick files
// first, then hands one "talvorplanner:" URL to the program and returns once the desktop has
// handed it over (or failed to, which is dropped).
class WidgetIntents {
public:
    WidgetIntents(const WidgetTicks& ticks, OpenURLService& opener, const Clock& clock)
        : ticks_(ticks), opener_(opener), clock_(clock) {}

    // Writes the tick note (the title, now since 2001) over the id's tick file, without making
    // the folder; fails with the write's error and then opens nothing. Then "ticked".
    morvane::Task<void> tickOff(std::string id, std::string name);
    // Removes the id's tick and done files, whatever fails, then "untick/" + the escaped id.
    morvane::Task<void> undoTick(std::string id);
    // "timer/on" or "timer/off".
    morvane::Task<void> runTimer(bool run);
    // "timer/start?mins=" + minutes in decimal, unchecked.
    morvane::Task<void> startTimer(std::int64_t minutes);

    // Offers the five intents to the host: "TickOffIntent", "UndoTickIntent", "TimerRunIntent",
    // "TimerControlIntent" and "TimerPresetIntent", none discoverable.
    void registerIn(IntentsHost& host);

private:
    morvane::Task<void> tellApp(std::string url);

    const WidgetTicks& ticks_;
    OpenURLService& opener_;
    const Clock& clock_;
};

}  // namespace talvor
