/*
 * Drives PageNotifications against a fake notification centre, fake defaults and a loop in virtual
 * time, and checks both the answer the page gets and the exact order of the outside calls. The
 * fixture runs each returned task on its loop, while the fakes and callbacks write into one shared
 * log that the tests read back as plain lines. Reading the log also empties it, so an expected
 * list covers only what happened since the last read. Permission cases first set the centre's
 * current status and, where a request matters, what that request turns it into.
 */
#include "App/Web/PageNotifications.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Morvane/JSON/JSONParser.h"
#include "Morvane/Runtime/MainLoop.h"
#include "tests/support/fixtures/RunTask.h"
#include "tests/support/services/CallLog.h"
#include "tests/support/services/FakeNotifications.h"
#include "tests/support/services/FakeShell.h"

namespace talvor {
namespace {

using morvane::JSONValue;
using Status = Notifications::Authorization;
using Strings = std::vector<std::string>;

// The callbacks hold the fixture's address, so a fixture must stay where it was built.
struct NotificationsFixture {
    morvane::MainLoop loop{morvane::MainLoop::Clock::virtualTime};
    testsupport::CallLog log{loop};
    testsupport::FakeNotifications centre{log};
    testsupport::FakeDefaults defaults{log};
    int ids = 0;
    std::string settingsURL;
    // Declared after centre and defaults, because dependencies() already uses them while this
    // member is being built.
    PageNotifications page{dependencies()};

    NotificationsFixture() { centre.current = Status::notDetermined; }

    // A test may change one field and build a second page from the result; both pages then share
    // the fixture's fakes, log and identifier counter. Rescheduling, opening an address and
    // logging only leave a line in the log, so their place among the fakes' own calls can be
    // checked.
    PageNotifications::Dependencies dependencies() {
        return {
            .notifications = centre,
            .defaults = defaults,
            .rescheduleDue = [this] { log.add("due.reschedule"); },
            .openURL = [this](const std::string& url) { log.add("open " + url); },
            .settingsURL = "",
            .newIdentifier = [this] { return "UUID-" + std::to_string(++ids); },
            .log = [this](const std::string& line) { log.add("log " + line); },
        };
    }

    // An error fails the test without stopping it, and a result with no value comes back as a
    // default JSONValue, so the caller's comparison still runs.
    JSONValue run(morvane::Task<WebView::Result> task) {
        WebView::Result result = testsupport::runTask(loop, std::move(task));
        EXPECT_FALSE(result.error);
        return result.value.value_or(JSONValue());
    }
    // The text must parse to a JSON object, as the parsed value is dereferenced unchecked.
    JSONValue notify(const std::string& json) {
        return run(page.notify(*morvane::JSONParser::parse(json).objectValue()));
    }
    // The log without its time stamps.
    Strings calls() {
        Strings out;
        // Cuts up to and including the first space: "@0 notifications.status" becomes
        // "notifications.status". A line with no space would stay whole, since npos + 1 wraps to
        // 0.
        for (const std::string& line : log.take()) out.push_back(line.substr(line.find(' ') + 1));
        return out;
    }
};

// One fixture serves all eight messages, so identifiers count on from case to case: the last
// message has no tag, is the second to need an identifier and gets UUID-2. Eight also stays below
// the 20 a minute that may show, so none is dropped.
TEST(PageNotifications, NotifyPicksIdentifierAndCategoryFromTagAndKind) {
    struct Case {
        const char* message;
        const char* shown;
    };
    // The square brackets hold the category. Only the exact tag planner-timer gets one:
    // TIMER_BREAK for the kind "break", TIMER for "focus", a missing kind or a number. A capital P
    // is enough to lose it, and due-a1 gets none despite its kind. A title that is not a string
    // shows as no text, and markup passes through unchanged.
    const Case cases[] = {
        {R"({"tag":"planner-timer","kind":"break","title":"Break over","body":"Back to work"})",
         "notifications.add planner-timer [TIMER_BREAK] Break over / Back to work"},
        {R"({"tag":"planner-timer","kind":"focus","title":"Done"})", "notifications.add planner-timer [TIMER] Done / "},
        {R"({"tag":"planner-timer"})", "notifications.add planner-timer [TIMER]  / "},
        {R"({"tag":"planner-timer","kind":7})", "notifications.add planner-timer [TIMER]  / "},
        {R"({"tag":"Planner-timer","kind":"break"})", "notifications.add Planner-timer  / "},
        {R"({"tag":"due-a1","kind":"break","title":"Essay","body":"Due at 9"})",
         "notifications.add due-a1 Essay / Due at 9"},
        {R"({"tag":"","title":1,"body":null})", "notifications.add UUID-1  / "},
        {R"({"title":"<b>&amp;</b>"})", "notifications.add UUID-2 <b>&amp;</b> / "},
    };
    NotificationsFixture f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(f.notify(c.message), JSONValue(true));
        EXPECT_EQ(f.calls(), Strings{c.shown});
    }
}

// A flood from the page: the first of any minute show, the rest are answered and dropped with
// one log line for the run; room comes back as the minute moves on.
TEST(PageNotifications, NotifyShowsAtMostABurstAMinute) {
    NotificationsFixture f;
    // The steps below are laid out for a cap of 20: with another cap the pause after ten messages,
    // the expected tens and the log text would all need new numbers.
    const std::size_t cap = NotificationLimit::kPerMinute;
    auto shown = [&] {
        const Strings lines = f.calls();
        return static_cast<std::size_t>(std::count_if(
            lines.begin(), lines.end(), [](const std::string& line) { return line.starts_with("notifications.add"); }));
    };
    auto logged = [&](const Strings& lines) {
        return static_cast<std::size_t>(std::count_if(
            lines.begin(), lines.end(), [](const std::string& line) { return line.starts_with("log "); }));
    };
    for (int i = 0; i < 2000; ++i) {
        // Ten messages go out at 0 s and the rest at 20 s, so the minute holds two groups of ten
        // that age separately. Messages 0 to 9 and 10 to 19 show; 20 to 1999 are dropped, yet
        // still answered true.
        if (i == 10) f.loop.advance(morvane::MainLoop::Duration(20'000));
        EXPECT_EQ(f.notify(R"({"title":"Flood"})"), JSONValue(true));
    }
    Strings lines = f.log.take();
    for (std::string& line : lines) line = line.substr(line.find(' ') + 1);
    EXPECT_EQ(logged(lines), 1u);
    EXPECT_EQ(lines.size(), cap + 1);
    // The line follows the twentieth notification directly, so it belongs to the dropped run and
    // not to its end or to the next minute.
    EXPECT_EQ(lines[cap],
              "log the page asked for more than 20 notifications in a minute: the rest of them are dropped");

    // A minute after the first ten, ten have room; at a minute after the rest, all of them.
    f.loop.advance(morvane::MainLoop::Duration(40'000));
    for (int i = 0; i < 15; ++i) f.notify(R"({"title":"Later"})");
    EXPECT_EQ(shown(), 10u);
    f.loop.advance(morvane::MainLoop::Duration(20'000));
    for (int i = 0; i < 15; ++i) f.notify(R"({"title":"Later"})");
    EXPECT_EQ(shown(), 10u);  // the ten shown a moment ago still count
    f.loop.advance(morvane::MainLoop::Duration(40'000));
    // Now at 120 s, the ten shown at 60 s have aged out while the ten from 80 s still count, which
    // leaves room for this one.
    f.notify(R"({"title":"Quiet again"})");
    // The counter is read after the call, so the test need not assume whether dropped messages
    // used up identifiers.
    EXPECT_EQ(f.calls(), Strings{"notifications.add UUID-" + std::to_string(f.ids) + " Quiet again / "});
}

TEST(PageNotifications, PermissionIsRequestedOnlyWhileUndetermined) {
    struct Case {
        Status before, afterRequest;
        const char* text;
        Strings calls;
    };
    // The last two cases give afterRequest the opposite of before: a request made there by mistake
    // would flip the answer as well as add a line to the calls. In the first three the answer
    // follows the second reading of the status, taken after the request.
    const Case cases[] = {
        {Status::notDetermined,
         Status::authorized,
         "granted",
         {"notifications.status", "notifications.request", "notifications.status"}},
        {Status::notDetermined,
         Status::denied,
         "denied",
         {"notifications.status", "notifications.request", "notifications.status"}},
        // Linux has no prompt: the request changes nothing and the page reads "default".
        {Status::notDetermined,
         Status::notDetermined,
         "default",
         {"notifications.status", "notifications.request", "notifications.status"}},
        {Status::authorized, Status::denied, "granted", {"notifications.status", "notifications.status"}},
        {Status::denied, Status::authorized, "denied", {"notifications.status", "notifications.status"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        NotificationsFixture f;
        f.centre.current = c.before;
        f.centre.afterRequest = c.afterRequest;
        EXPECT_EQ(f.run(f.page.notifyPermission({})), JSONValue(c.text));
        EXPECT_EQ(f.calls(), c.calls);
    }
}

// pushEnable goes through the same status and request steps as notifyPermission and answers with
// the same words; the blocks differ in what follows that answer.
TEST(PageNotifications, PushEnableTurnsDueNotificationsOnOnlyWhenGranted) {
    {
        NotificationsFixture f;
        f.centre.current = Status::authorized;
        EXPECT_EQ(f.run(f.page.pushEnable({})), JSONValue("granted"));
        // The switch is stored before the reschedule, so planning that reads it finds it already
        // on. The extra parentheses keep the commas inside the braces from splitting the macro's
        // arguments.
        EXPECT_EQ(f.calls(), (Strings{"notifications.status", "notifications.status", "defaults.set dueNotifications",
                                      "due.reschedule"}));
        EXPECT_EQ(f.defaults.boolValue("dueNotifications"), true);
    }
    {  // The site overridden: the switch is stored, nothing is planned.
        NotificationsFixture f;
        f.centre.current = Status::authorized;
        // Written straight into the map, so no defaults.set line for it turns up in the log.
        f.defaults.values["plannerURL"] = std::string("http://127.0.0.1:8000/");
        EXPECT_EQ(f.run(f.page.pushEnable({})), JSONValue("granted"));
        EXPECT_EQ(f.calls(),
                  (Strings{"notifications.status", "notifications.status", "defaults.set dueNotifications"}));
    }
    {  // Denied: no settings address on this desktop, so nothing opens and nothing is stored.
        NotificationsFixture f;
        f.centre.current = Status::denied;
        EXPECT_EQ(f.run(f.page.pushEnable({})), JSONValue("denied"));
        EXPECT_EQ(f.calls(), (Strings{"notifications.status", "notifications.status"}));
        EXPECT_FALSE(f.defaults.value("dueNotifications"));
    }
    {  // A desktop with such an address opens it.
        NotificationsFixture f;
        f.centre.current = Status::denied;
        auto deps = f.dependencies();
        deps.settingsURL = "settings:notifications";
        // The fixture's own page stays idle here; this one writes to the same log, so f.calls()
        // still sees what it does.
        PageNotifications page(deps);
        EXPECT_EQ(f.run(page.pushEnable({})), JSONValue("denied"));
        EXPECT_EQ(f.calls(), (Strings{"notifications.status", "notifications.status", "open settings:notifications"}));
    }
    {
        NotificationsFixture f;
        f.centre.afterRequest = Status::notDetermined;
        EXPECT_EQ(f.run(f.page.pushEnable({})), JSONValue("default"));
        // An undecided answer neither stores the switch nor opens the settings.
        EXPECT_EQ(f.calls(), (Strings{"notifications.status", "notifications.request", "notifications.status"}));
    }
}

TEST(PageNotifications, PushStateNeverRequests) {
    for (const auto& [status, answer] : {std::pair{Status::notDetermined, false}, std::pair{Status::denied, false},
                                         std::pair{Status::authorized, true}}) {
        NotificationsFixture f;
        f.centre.current = status;
        EXPECT_EQ(f.run(f.page.pushState({})), JSONValue(answer));
        // One reading of the status is the whole log, also for notDetermined, where
        // notifyPermission would go on to ask.
        EXPECT_EQ(f.calls(), Strings{"notifications.status"});
    }
}

}  // namespace
}  // namespace talvor
