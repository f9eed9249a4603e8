/*
 * Feeds runs of display power levels to a DisplaySleep and compares what each reading returns, an
 * event or none. The object remembers the last state between readings, so the order of the levels
 * matters.
 */
#include "Platform/DisplaySleep.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace talvor {
namespace {

using Event = Presence::Event;
using Events = std::vector<std::optional<Event>>;

TEST(DisplaySleep, OnlyTheStepsIntoAndOutOfOnAreEvents) {
    struct Case {
        const char* name;
        std::vector<std::int64_t> levels;
        Events events;
    };
    const Case cases[] = {
        {"on from the start", {0, 0}, {std::nullopt, std::nullopt}},
        {"standby, deeper, back on",
         {0, 1, 2, 3, 0},
         {std::nullopt, Event::displaysSlept, {}, {}, Event::displaysWoke}},
        {"off at the first reading", {3, 3, 0}, {Event::displaysSlept, std::nullopt, Event::displaysWoke}},
        {"unknown levels change nothing",
         {-1, 3, -1, 4, 0, 99},
         {{}, Event::displaysSlept, {}, {}, Event::displaysWoke, {}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new one for each case, since it starts out as on: a first 0 gives no event, while a
        // first 3 already gives displaysSlept.
        DisplaySleep sleep;
        Events events;
        for (const std::int64_t level : c.levels) events.push_back(sleep.reading(level));
        EXPECT_EQ(events, c.events);
    }
}

}  // namespace
}  // namespace talvor
