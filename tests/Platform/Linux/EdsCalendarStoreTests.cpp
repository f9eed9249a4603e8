#include "Platform/Linux/EdsCalendarStore.h"
#include "Platform/Linux/LoadedCalendarStore.h"

#include <gtest/gtest.h>

#include <glib.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "Morvane/Runtime/MainLoop.h"
#include "Platform/Linux/GLibMainLoop.h"
#include "tests/support/desktop/GLibLoop.h"
#include "tests/support/fixtures/GLibTask.h"
#include "tests/support/fixtures/TestPaths.h"
#include "tests/support/fixtures/WidgetFeeds.h"

namespace talvor {
namespace {

using namespace std::chrono_literals;
using Entity = CalendarStore::Entity;

template <class T>
T finish(morvane::Task<T> task) {
    return testsupport::finish(std::move(task), 10s);
}

// Runs `body` on a main loop with a session bus that leads nowhere: no evolution-data-server.
template <class Body>
void withoutSessionBus(Body body) {
    const std::string saved = g_getenv("DBUS_SESSION_BUS_ADDRESS") ? g_getenv("DBUS_SESSION_BUS_ADDRESS") : "";
    g_setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/talvor-test-bus", TRUE);
    {
        morvane::MainLoop loop(morvane::MainLoop::Clock::real);
        GLibMainLoop glib(loop);
        body();
    }
    if (saved.empty())
        g_unsetenv("DBUS_SESSION_BUS_ADDRESS");
    else
        g_setenv("DBUS_SESSION_BUS_ADDRESS", saved.c_str(), TRUE);
}

// Nothing is offered, access is refused with the text the page shows, and no item reads as
// missing, which would have the mirror make it again.
void expectUnreachable(CalendarStore& store) {
    const auto answer = finish(store.requestFullAccess(Entity::events));
    EXPECT_FALSE(answer.granted);
    EXPECT_EQ(answer.error, HeadlessCalendarStore::kUnavailable);
    EXPECT_FALSE(store.hasFullAccess(Entity::reminders));
    EXPECT_TRUE(store.calendars(Entity::events).empty());
    CalendarStore::Reminder made;
    made.calendarId = "list";
    made.title = "Essay";
    EXPECT_TRUE(finish(store.saveReminder(made)).error);
    EXPECT_FALSE(finish(store.removeEvent("calendar/uid")));
}

TEST(EdsCalendarStore, WithoutTheServiceAccessIsRefusedAndReadsAreErrors) {
    withoutSessionBus([] {
        EdsCalendarStore store(testsupport::zone("UTC"));
        expectUnreachable(store);
        const auto event = finish(store.event("calendar/uid"));
        EXPECT_FALSE(event.item);
        EXPECT_EQ(event.error, HeadlessCalendarStore::kUnavailable);
        const auto reminder = finish(store.reminder("list/uid"));
        EXPECT_FALSE(reminder.item);
        EXPECT_TRUE(reminder.error);
        // An identifier this store never gave names nothing.
        EXPECT_FALSE(finish(store.event("no-slash")).error);
    });
}

// The program's store: the module loaded at the first call, its store answering.
TEST(LoadedCalendarStore, TheModuleIsLoadedAtTheFirstCallAndItsStoreAnswers) {
    withoutSessionBus([] {
        std::vector<std::string> log;
        LoadedCalendarStore store(testsupport::calendarModule(), testsupport::zone("UTC"),
                                  [&](const std::string& line) { log.push_back(line); });
        EXPECT_FALSE(store.loaded());
        expectUnreachable(store);
        EXPECT_TRUE(store.loaded());
        const auto event = finish(store.event("calendar/uid"));
        EXPECT_EQ(event.error, HeadlessCalendarStore::kUnavailable);
        EXPECT_TRUE(log.empty());
    });
}

// Untouched, it loads the module by itself only while a mirror is on, so that the module is in
// by the mirror's first pass; else nothing loads it until the store is needed, a commit of
// nothing and the revision included.
TEST(LoadedCalendarStore, TheModuleIsLoadedSecondsAfterTheStartOnlyForAMirrorThatIsOn) {
    withoutSessionBus([] {
        LoadedCalendarStore off(testsupport::calendarModule(), testsupport::zone("UTC"), nullptr, [] { return false; });
        LoadedCalendarStore on(testsupport::calendarModule(), testsupport::zone("UTC"), nullptr, [] { return true; });
        EXPECT_TRUE(testsupport::iterateUntil([&] { return on.loaded(); },
                                              std::chrono::seconds(LoadedCalendarStore::kLoadSeconds + 3)));
        EXPECT_TRUE(off.commit());
        EXPECT_FALSE(off.revision());
        EXPECT_FALSE(off.loaded());
    });
}

TEST(LoadedCalendarStore, WithoutTheModuleAccessIsRefusedAndTheLogSaysWhy) {
    withoutSessionBus([] {
        std::vector<std::string> log;
        LoadedCalendarStore store("/nonexistent/talvor-calendar.so", testsupport::zone("UTC"),
                                  [&](const std::string& line) { log.push_back(line); });
        expectUnreachable(store);
        EXPECT_FALSE(store.loaded());
        // Reads are errors, as where no registry runs: the mirror keeps its links for later.
        const auto event = finish(store.event("calendar/uid"));
        EXPECT_FALSE(event.item);
        EXPECT_EQ(event.error, HeadlessCalendarStore::kUnavailable);
        EXPECT_TRUE(finish(store.reminder("list/uid")).error);
        ASSERT_EQ(log.size(), 1U);
        EXPECT_NE(log[0].find("/nonexistent/talvor-calendar.so"), std::string::npos) << log[0];
    });
}

}  // namespace
}  // namespace talvor
