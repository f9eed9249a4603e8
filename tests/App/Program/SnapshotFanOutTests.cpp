/*
 * Drives one planner snapshot from a page message to the code that acts on it, and checks who
 * hears of it and in what order. The fan-out fills a set of page features with recording
 * consumers, and a bridge built on those features handles a "snapshot" message. The view and the
 * consumers write to one shared log, so their lines can be compared as a single sequence. The log
 * is read only after the loop has been advanced.
 */
#include "App/Program/SnapshotFanOut.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "App/Web/Chrome.h"
#include "App/Web/Observed.h"
#include "Morvane/JSON/JSONValue.h"
#include "Morvane/Runtime/MainLoop.h"
#include "Morvane/Runtime/Task.h"
#include "tests/support/fixtures/WidgetFeeds.h"
#include "tests/support/services/CallLog.h"
#include "tests/support/services/FakeShell.h"
#include "tests/support/services/RecordingConsumers.h"

namespace talvor {
namespace {

// A snapshot reaches the views first, then the consumers in the fan-out's order, the Focus mode last. Each stand-in is
// bound to its member by name: a member moved in the list no longer compiles here, and one moved
// in the order the web host is given fails the order below.
TEST(SnapshotFanOut, TellsTheConsumersInTheirOrder) {
    // On virtual time the advance below moves the clock itself, so the test does not sleep through
    // it.
    morvane::MainLoop loop(morvane::MainLoop::Clock::virtualTime);
    testsupport::CallLog log(loop);
    testsupport::FakeDefaults defaults(log);
    using testsupport::RecordingConsumer;
    // Each label is the text its recorder logs, so it must match the expected list below word for
    // word.
    RecordingConsumer due(log, "DueNotifications.update"), calendar(log, "AppleSync.snapshot+syncSoon"),
        shortcuts(log, "SessionShortcuts.update"), search(log, "SpotlightIndex.update"), feed(log, "WidgetFeed.update"),
        classes(log, "ClassReminders.update"), sessions(log, "SessionReminders.update"),
        goals(log, "GoalShortcuts.update"), dock(log, "DockFeatures.snapshot+applyBadge"),
        floating(log, "FloatingTimer.update"), shield(log, "DistractionShield.update"),
        ticks(log, "WidgetTickInbox.process"), focus(log, "StudyFocus.update");
    // C++20 takes designated initializers only in the order the members are declared, which is
    // what ties this list to the struct.
    const SnapshotFanOut fanOut{.dueNotifications = due,
                                .calendarMirror = calendar,
                                .sessionShortcuts = shortcuts,
                                .searchIndex = search,
                                .widgetFeed = feed,
                                .classReminders = classes,
                                .sessionReminders = sessions,
                                .goalShortcuts = goals,
                                .dockBadge = dock,
                                .floatingTimer = floating,
                                .distractionShield = shield,
                                .tickInbox = ticks,
                                .focusMode = focus,
                                .zone = testsupport::zone("UTC")};
    PageBridge::Features features;
    // Has to come before the bridge is built: `features` is moved into it there and holds nothing
    // to rely on afterwards.
    fanOut.connect(features);
    Observed<Chrome> chrome;
    Observed<std::optional<PlannerSnapshot>> snapshot;
    PageBridge bridge(defaults, chrome, snapshot, std::move(features));
    // A view reading the snapshot through `observe` is told before every consumer.
    snapshot.observe([&] { log.add("view " + std::to_string(snapshot.get() ? snapshot.get()->dueToday : -1)); });

    // `data` is a string holding JSON text, not a nested object. Its dueToday of 2 is the number
    // that ends each expected line; the view would log -1 for an empty snapshot.
    morvane::spawn(bridge.handle(morvane::JSONValue(morvane::JSONObject{
        {"type", "snapshot"},
        {"data", R"({"signedIn":true,"locked":false,"classes":[],"dueToday":2,"next":[],"focusMins":0,
                    "timer":{"state":"ready","running":false,"secs":0,"total":0,"endAt":0,"classId":"",
                             "sessionTitle":"","kind":"focus"}})"}})));
    loop.advance(morvane::MainLoop::Duration(1000));
    std::vector<std::string> told;
    // Cuts each line after its first space, leaving for example "view 2". A line with no space
    // stays whole, since npos + 1 wraps to 0.
    for (const std::string& line : log.take()) told.push_back(line.substr(line.find(' ') + 1));
    // Comparing whole vectors also fails on a consumer that is missing, told twice or given
    // another count: one view and thirteen consumers make exactly fourteen lines.
    EXPECT_EQ(told, (std::vector<std::string>{
                        "view 2", "DueNotifications.update 2", "AppleSync.snapshot+syncSoon 2",
                        "SessionShortcuts.update 2", "SpotlightIndex.update 2", "WidgetFeed.update 2",
                        "ClassReminders.update 2", "SessionReminders.update 2", "GoalShortcuts.update 2",
                        "DockFeatures.snapshot+applyBadge 2", "FloatingTimer.update 2", "DistractionShield.update 2",
                        "WidgetTickInbox.process 2", "StudyFocus.update 2"}));
}

}  // namespace
}  // namespace talvor
