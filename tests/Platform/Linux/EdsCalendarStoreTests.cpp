#include "Platform/Linux/EdsCalendarStore.h"

#include <gtest/gtest.h>

#include <glib.h>

#include <chrono>
#include <optional>
#include <string>

#include "Morvane/Runtime/MainLoop.h"
#include "Platform/Linux/GLibMainLoop.h"
#include "tests/support/GLibTask.h"
#include "tests/support/WidgetFeeds.h"

namespace talvor {
namespace {

using namespace std::chrono_literals;
using Entity = CalendarStore::Entity;

template <class T>
T finish(morvane::Task<T> task) {
    return testsupport::finish(std::move(task), 10s);
}

// No session bus, so no evolution-data-server: nothing is offered, access is refused with the
// text the page shows, and no item reads as missing, which would have the mirror make it again.
TEST(EdsCalendarStore, WithoutTheServiceAccessIsRefusedAndReadsAreErrors) {
    const std::string saved = g_getenv("DBUS_SESSION_BUS_ADDRESS") ? g_getenv("DBUS_SESSION_BUS_ADDRESS") : "";
    g_setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/talvor-test-bus", TRUE);
    {
        morvane::MainLoop loop(morvane::MainLoop::Clock::real);
        GLibMainLoop glib(loop);
        EdsCalendarStore store(testsupport::zone("UTC"));
        const auto answer = finish(store.requestFullAccess(Entity::events));
        EXPECT_FALSE(answer.granted);
        EXPECT_EQ(answer.error, HeadlessCalendarStore::kUnavailable);
        EXPECT_FALSE(store.hasFullAccess(Entity::reminders));
        EXPECT_TRUE(store.calendars(Entity::events).empty());

        const auto event = finish(store.event("calendar/uid"));
        EXPECT_FALSE(event.item);
        EXPECT_EQ(event.error, HeadlessCalendarStore::kUnavailable);
        const auto reminder = finish(store.reminder("list/uid"));
        EXPECT_FALSE(reminder.item);
        EXPECT_TRUE(reminder.error);
        CalendarStore::Reminder made;
        made.calendarId = "list";
        made.title = "Essay";
        EXPECT_TRUE(finish(store.saveReminder(made)).error);
        EXPECT_FALSE(finish(store.removeEvent("calendar/uid")));
        // An identifier this store never gave names nothing.
        EXPECT_FALSE(finish(store.event("no-slash")).error);
    }
    if (saved.empty())
        g_unsetenv("DBUS_SESSION_BUS_ADDRESS");
    else
        g_setenv("DBUS_SESSION_BUS_ADDRESS", saved.c_str(), TRUE);
}

}  // namespace
}  // namespace talvor
