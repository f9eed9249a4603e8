/*
 * Follows one reminder through the whole notification path: scheduled in the centre, sent to a
 * mock daemon over the session bus, answered by a button, and scheduled again as a later copy kept
 * in a file. The daemon's log shows what was sent, `responses` what came back, and `logged`
 * collects complaints from both the server and the centre, which must stay empty to the end. The
 * steps depend on each other: the daemon starts only after the reminder is added, and the later
 * signals refer to the notification it then showed.
 */
#include "Platform/Clock.h"
#include "Platform/Linux/DBusNotificationServer.h"

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <unicode/timezone.h>

#include "App/Features/Notifications/ExamConfidence.h"
#include "App/Features/Notifications/NotificationActions.h"
#include "App/Web/WebController.h"
#include "Morvane/Runtime/MainLoop.h"
#include "Platform/Linux/GLibMainLoop.h"
#include "Platform/PosixFiles.h"
#include "Platform/ScheduledNotifications.h"
#include "Platform/UUID.h"
#include "tests/support/desktop/GLibLoop.h"
#include "tests/support/desktop/NotificationDaemon.h"
#include "tests/support/desktop/WaitFor.h"
#include "tests/support/fixtures/ChildProcess.h"
#include "tests/support/fixtures/TemporaryFolder.h"
#include "tests/support/program/FakeWebHost.h"
#include "tests/support/services/CallLog.h"
#include "tests/support/services/FakeShell.h"

// The notification centre over the session bus, against python3-dbusmock's notification
// daemon on the test's private bus.
namespace talvor {
namespace {

using namespace std::chrono_literals;
using morvane::MainLoop;

// A file that cannot be opened reads as empty text, so a search in it simply finds nothing.
std::string readAll(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

const auto emitFromDaemon = testsupport::NotificationDaemon::emitActionInvoked;

TEST(DBusNotificationServer, AReminderReachesTheServerAndItsButtonComesBack) {
    testsupport::TemporaryFolder folder;
    MainLoop loop(MainLoop::Clock::real);
    // Ties the program's loop to GLib's, so that turning the GLib context also runs the coroutines
    // spawned here.
    GLibMainLoop glib(loop);
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    ASSERT_TRUE(bus) << (error ? error->message : "");

    std::vector<std::string> logged;
    PosixFiles files;
    DBusNotificationServer server([&](const std::string& line) { logged.push_back(line); });
    const auto file = folder.path() / "notifications.json";
    SystemClock clock;
    const std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
    ScheduledNotifications centre(
        {server, files, file, clock, *zone, [&](const std::string& line) { logged.push_back(line); }});

    // The page and windows are stand-ins: remind-later needs neither.
    testsupport::CallLog calls(loop);
    testsupport::FakeDefaults defaults(calls);
    testsupport::FakeWindows windows(calls);
    testsupport::FakeWebView* view = nullptr;
    WebController web(testsupport::fakeWebHost(defaults, calls, view));
    ExamConfidence exam(web, windows, centre, [] { return false; });
    NotificationActions actions({web, windows, centre, exam, newUUID});
    // Registered before anything is added: the buttons expected in the Notify call belong to the
    // request's category, "DUE".
    centre.setCategories(NotificationActions::categories());
    std::vector<Notifications::Response> responses;
    centre.setResponseHandler([&](Notifications::Response response) -> morvane::Task<void> {
        responses.push_back(response);
        if (response.action == "remindLater") co_await actions.handle(NotificationActions::tap(response));
    });

    // Added before any server owns the name: it waits for one.
    auto adding =
        centre.add({"due-a1",
                    {"Essay", "", "Due today \xC2\xB7 <b>Bio</b> & Co", true, "DUE", {{"assignmentId", "a1"}}},
                    Notifications::IntervalTrigger{1}});
    morvane::spawn(std::move(adding));
    const auto daemonLog = folder.path() / "daemon.log";
    testsupport::NotificationDaemon daemon(daemonLog, folder.path() / "daemon.out");
    // Shown once the daemon answered with its id.
    testsupport::iterateUntil([&] { return !server.delivered().empty(); }, testsupport::kEventWait);
    const std::string notify = readAll(daemonLog);
    SCOPED_TRACE(notify);
    // The 0 means a new notification that replaces none. The body's markup characters arrive
    // escaped, so a title containing `<b>` is shown as typed and not as bold text.
    EXPECT_NE(notify.find("Notify \"Talvor Planner\" 0 \"com.talvorplanner.TalvorPlanner\" \"Essay\" "
                          "\"Due today \xC2\xB7 &lt;b&gt;Bio&lt;/b&gt; &amp; Co\""),
              std::string::npos);
    // The protocol sends actions as one flat list of key and label in turn; "default" is the key
    // for a click on the notification itself.
    EXPECT_NE(
        notify.find("[\"default\", \"Open\", \"markDone\", \"Mark Done\", \"remindLater\", \"Remind Me in 1 Hour\"]"),
        std::string::npos);
    EXPECT_NE(notify.find("\"desktop-entry\": \"com.talvorplanner.TalvorPlanner\""), std::string::npos);
    EXPECT_NE(notify.find("\"sound-name\": \"message-new-instant\""), std::string::npos);
    EXPECT_EQ(server.delivered(), std::vector<std::string>{"due-a1"});

    // The daemon's choice comes back once; the same signal from anyone else, an unknown key
    // or a notification this process never showed, does nothing.
    emitFromDaemon(bus, 1, "markDone");
    testsupport::iterateUntil([&] { return !responses.empty(); }, testsupport::kEventWait);
    // Stops the test here if nothing came, as the next line reads the first element.
    ASSERT_EQ(responses.size(), 1u);
    const NotificationActions::Tap tap = NotificationActions::tap(responses[0]);
    EXPECT_EQ(tap.action, "markDone");
    EXPECT_EQ(tap.assignmentId, "a1");
    EXPECT_EQ(tap.category, "DUE");
    // Path, interface, member and arguments equal the daemon's own signal; only the sender
    // differs, this being the test's connection.
    ASSERT_TRUE(g_dbus_connection_emit_signal(bus, nullptr, "/org/freedesktop/Notifications",
                                              "org.freedesktop.Notifications", "ActionInvoked",
                                              g_variant_new("(us)", 1u, "markDone"), nullptr));
    // A key that was not among the actions offered, then an id that was never handed out.
    emitFromDaemon(bus, 1, "rm -rf");
    emitFromDaemon(bus, 77, "markDone");
    // Nothing arriving can only be shown by waiting: the loop keeps running for half a second and
    // the count must stay at one.
    EXPECT_TRUE(testsupport::stillAfter(
        500ms, [&] { return responses.size() == 1; }, testsupport::loopMoment))
        << responses.size();

    // "Remind Me in 1 Hour": a copy pending for an hour, kept in the file.
    emitFromDaemon(bus, 1, "remindLater");
    std::vector<Notifications::Request> pending;
    // The copy is made by a coroutine some turns later, so the pending list is read again on each
    // try until it has an entry.
    testsupport::iterateUntil(
        [&] {
            // The centre and the vector are parameters, not captures: parameters live in the
            // coroutine's own frame, while this lambda is gone when the try ends, perhaps before
            // the read has finished.
            auto reading = [](ScheduledNotifications& c,
                              std::vector<Notifications::Request>& into) -> morvane::Task<void> {
                into = co_await c.pending();
            };
            auto read = reading(centre, pending);
            morvane::spawn(std::move(read));
            // One turn that does not block, giving the read just spawned a chance to finish within
            // this try.
            g_main_context_iteration(nullptr, FALSE);
            return !pending.empty();
        },
        testsupport::kEventWait);
    ASSERT_EQ(pending.size(), 1u);
    // The copy has an identifier of its own, "later-" and the assignment's id, so it does not take
    // the place of "due-a1".
    EXPECT_EQ(pending[0].identifier, "later-a1");
    EXPECT_EQ(pending[0].trigger, Notifications::Trigger(Notifications::IntervalTrigger{3600}));
    EXPECT_NE(readAll(file).find("\"later-a1\""), std::string::npos);
    struct stat status {};
    ASSERT_EQ(::stat(file.c_str(), &status), 0);
    // The mask drops the file type bits and leaves the permissions: the user alone may read and
    // write the file.
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    // `front()` is evaluated only when the expectation fails, that is, when there is a line to
    // show.
    EXPECT_TRUE(logged.empty()) << logged.front();
    g_object_unref(bus);
}

}  // namespace
}  // namespace talvor
