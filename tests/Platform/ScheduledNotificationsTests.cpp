/*
 * Runs the notification centre against a fake server, fake files and a virtual loop clock, and
 * compares what it delivers, keeps pending and writes to its file. A test opens a centre through
 * the fixture, adds requests, advances the loop, then reads the server calls collected in a shared
 * call log. The wall clock is a start time plus the loop's time, so moving the start plays a
 * suspend or a later launch while the timers stand still. A restart is played by destroying the
 * centre, moving that start and opening another over the same fake files, which carry the requests
 * across.
 */
#include "Platform/ScheduledNotifications.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <unicode/timezone.h>

#include "Morvane/Runtime/MainLoop.h"
#include "Platform/ShortQuote.h"
#include "tests/support/fixtures/DefaultZone.h"
#include "tests/support/fixtures/LocalInstant.h"
#include "tests/support/fixtures/SteppedClock.h"
#include "tests/support/services/CallLog.h"
#include "tests/support/services/FakeNotifications.h"
#include "tests/support/services/FakeShell.h"

namespace talvor {
namespace {

using morvane::MainLoop;
using testsupport::CallLog;
using Instant = ScheduledNotifications::Instant;
using Request = Notifications::Request;
using Calendar = Notifications::CalendarTrigger;
using Interval = Notifications::IntervalTrigger;
using namespace std::chrono_literals;

// Wall-clock times in New York: each test makes it the default zone.
using testsupport::localInstant;

// Stands in for the desktop's notification service: categories and shown requests become log lines
// stamped with the loop's time. The response handler stays public so that a test can call it as
// the service would when the user acts on a notification.
class FakeServer final : public NotificationServer {
public:
    explicit FakeServer(CallLog& log) : log_(log) {}
    void setCategories(std::vector<Notifications::Category> categories) override {
        log_.add("server.setCategories " + std::to_string(categories.size()));
    }
    void show(const Request& request) override { log_.add("server.show " + testsupport::describe(request)); }
    std::vector<std::string> delivered() const override { return {}; }
    void setResponseHandler(std::function<void(Notifications::Response)> handler) override {
        handler_ = std::move(handler);
    }
    std::function<void(Notifications::Response)> handler_;

private:
    CallLog& log_;
};

// Everything but the identifier and the trigger is fixed, so an expected line differs only in
// those: the empty subtitle leaves no mark, and the rest reads "[DUE] Title / Body
// {assignmentId=a1}".
Request request(std::string identifier, Notifications::Trigger trigger) {
    return Request{std::move(identifier), {"Title", "", "Body", true, "DUE", {{"assignmentId", "a1"}}}, trigger};
}

// Member order matters: the zone comes first because the clock's initial value is a local time,
// the log needs the loop, and the files and server need the log. The centre is last, so it is
// destroyed before everything it was given.
struct Fixture {
    testsupport::DefaultZone zone{"America/New_York"};
    const std::unique_ptr<icu::TimeZone> newYork{icu::TimeZone::createTimeZone("America/New_York")};
    MainLoop loop{MainLoop::Clock::virtualTime};
    CallLog log{loop};
    testsupport::FakeFiles files{log};
    FakeServer server{log};
    // The default start is 10:14:30 on a Monday after the spring clock change, 30 s before the
    // 10:15 that several tests ask for.
    testsupport::LoopClock clock{loop, localInstant(2025, 3, 10, 10, 14, 30)};
    std::vector<std::string> logged;
    const std::filesystem::path file = "/support/notifications.json";
    // Optional so that a test can end one centre with `reset` and open the next while the loop,
    // files and server live on.
    std::optional<ScheduledNotifications> centre;

    // The centre reads its file while it is constructed, so a test must set the clock and the
    // file's contents before this call.
    void open() {
        centre.emplace(ScheduledNotifications::Dependencies{
            server, files, file, clock, *newYork, [this](const std::string& line) { logged.push_back(line); }});
    }
    // Running until idle lets the spawned task finish without advancing virtual time, so a request
    // counts from the moment the test adds it.
    void add(Request r) {
        morvane::spawn(centre->add(std::move(r)));
        loop.runUntilIdle();
    }
    std::vector<std::string> pendingIds() {
        std::vector<std::string> ids;
        // The lambda needs a name: its coroutine reaches `this` and `ids` through the lambda
        // object, which therefore has to live until the loop has run it to its end.
        auto collect = [&]() -> morvane::Task<void> {
            for (const Request& r : co_await centre->pending()) ids.push_back(r.identifier);
        };
        morvane::spawn(collect());
        loop.runUntilIdle();
        return ids;
    }
    // Only the deliveries.
    std::vector<std::string> shows() {
        // Taking the log empties it, so each call reports the deliveries since the last take, and
        // file writes and category calls in between are discarded.
        std::vector<std::string> lines;
        for (auto& line : log.take())
            if (line.find("server.show") != std::string::npos) lines.push_back(line);
        return lines;
    }
};

// On 2 November 2025 1:30 comes twice, an hour apart, hence the `+ 1h` for the second. On 9 March
// the clock jumps from 2:00 to 3:00, so 2:30 fires at 3:00, not at 3:30.
TEST(ScheduledNotifications, CalendarTriggersFireAtTheStartOfTheirFirstMinuteToCome) {
    testsupport::DefaultZone zone("America/New_York");
    const std::unique_ptr<icu::TimeZone> newYork(icu::TimeZone::createTimeZone("America/New_York"));
    struct Case {
        const char* name;
        Calendar trigger;
        Instant added;
        // None means the trigger never comes. A time before `added` is a valid answer too: added
        // at 10:15:10, a 10:15 trigger gives 10:15:00, which is due at once.
        std::optional<Instant> fire;
    };
    const Case cases[] = {
        {"a minute to come",
         {2025, 3, 10, 10, 15},
         localInstant(2025, 3, 10, 10, 14, 30),
         localInstant(2025, 3, 10, 10, 15)},
        {"its minute has begun: at once (its start)",
         {2025, 3, 10, 10, 15},
         localInstant(2025, 3, 10, 10, 15, 10),
         localInstant(2025, 3, 10, 10, 15)},
        {"its minute has ended", {2025, 3, 10, 10, 15}, localInstant(2025, 3, 10, 10, 16), std::nullopt},
        {"a repeated time whose first occurrence passed: the second",
         {2025, 11, 2, 1, 30},
         localInstant(2025, 11, 2, 1, 40),  // EDT
         localInstant(2025, 11, 2, 1, 30) + 1h},
        {"a repeated time still to come: the first",
         {2025, 11, 2, 1, 30},
         localInstant(2025, 11, 2, 0, 0),
         localInstant(2025, 11, 2, 1, 30)},
        {"a skipped time: the first valid one after the gap",
         {2025, 3, 9, 2, 30},
         localInstant(2025, 3, 8, 12, 0),
         localInstant(2025, 3, 9, 3, 0)},
        {"a day the month lacks", {2025, 2, 30, 9, 0}, localInstant(2025, 1, 1, 0, 0), std::nullopt},
        {"an hour past the day", {2025, 3, 10, 24, 0}, localInstant(2025, 1, 1, 0, 0), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ScheduledNotifications::fireTime(c.trigger, c.added, *newYork), c.fire);
    }
}

// Follows the three kinds of trigger side by side. The one without a time is shown during the add
// and never becomes pending, while the other two leave the pending list once delivered.
TEST(ScheduledNotifications, DeliversEachRequestWhenItsTriggerComes) {
    Fixture f;
    f.open();
    f.log.take();
    f.add(request("due-a", Calendar{2025, 3, 10, 10, 15}));  // 30 s from now
    f.add(request("later-a", Interval{3600}));
    f.add(request("exam-note-x", std::monostate{}));
    EXPECT_EQ(f.shows(), std::vector<std::string>{"@0 server.show exam-note-x [DUE] Title / Body {assignmentId=a1}"});
    EXPECT_EQ(f.pendingIds(), (std::vector<std::string>{"due-a", "later-a"}));
    // One millisecond short of the 30 s to 10:15, so that a delivery even slightly early would
    // show.
    f.loop.advance(29'999ms);
    EXPECT_TRUE(f.shows().empty());
    f.loop.advance(1ms);
    EXPECT_EQ(f.shows(), std::vector<std::string>{
                             "@30000 server.show due-a [DUE] Title / Body {assignmentId=a1} @2025-03-10 10:15"});
    // 30 s have already passed, so this advance ends at exactly one hour, when the interval added
    // at 0 falls due.
    f.loop.advance(3'600'000ms - 30'000ms);
    EXPECT_EQ(f.shows(),
              std::vector<std::string>{"@3600000 server.show later-a [DUE] Title / Body {assignmentId=a1} +3600s"});
    EXPECT_TRUE(f.pendingIds().empty());
}

// With the clock at 10:15:10, a 10:15 request is delivered while it is added, but a 10:14 one is
// dropped without a delivery.
TEST(ScheduledNotifications, AMinuteBegunFiresAtOnceAndTheSameIdentifierReplaces) {
    Fixture f;
    f.clock.start = localInstant(2025, 3, 10, 10, 15, 10);
    f.open();
    f.log.take();
    f.add(request("due-a", Calendar{2025, 3, 10, 10, 15}));
    EXPECT_EQ(f.shows().size(), 1u);
    f.add(request("later-a", Interval{3600}));
    f.add(request("later-b", Interval{60}));
    // Replacing moves the request to the end of the pending order, behind `later-b`, and the new
    // 120 s supersede the old 3600 s.
    f.add(request("later-a", Interval{120}));
    f.add(request("due-past", Calendar{2025, 3, 10, 10, 14}));  // never comes: not kept
    EXPECT_EQ(f.pendingIds(), (std::vector<std::string>{"later-b", "later-a"}));
    // An identifier that is not pending is ignored, and the removed `later-b` must not appear at
    // 60 s.
    f.centre->removePending({"later-b", "unknown"});
    f.loop.advance(120'000ms);
    EXPECT_EQ(f.shows(),
              std::vector<std::string>{"@120000 server.show later-a [DUE] Title / Body {assignmentId=a1} +120s"});
}

// A timer set for the whole wait would come only after 45.5 minutes of loop time, so the delivery
// at 60 s has to come from comparing with the wall clock again.
TEST(ScheduledNotifications, TheMinuteCheckCatchesUpAfterASuspend) {
    Fixture f;
    f.open();
    f.add(request("due-a", Calendar{2025, 3, 10, 11, 0}));  // 45.5 min away
    f.log.take();
    // The machine sleeps for an hour: the wall clock moves, the loop's timers do not.
    f.clock.start += 3'600'000ms;
    // The wall clock now reads 11:15:30, well past the 11:00 minute. A running centre still
    // delivers such a request late, whereas one opened after that minute drops it.
    f.loop.advance(60'000ms);
    EXPECT_EQ(f.shows(), std::vector<std::string>{
                             "@60000 server.show due-a [DUE] Title / Body {assignmentId=a1} @2025-03-10 11:00"});
}

// What was missed is treated by its trigger: a calendar request whose minute has ended is dropped,
// while an overdue interval is delivered late. The interval added at 10:14:30 fell due at
// 11:14:30, 29 s before the centre opens again.
TEST(ScheduledNotifications, ARestartKeepsTheOrderAndTimesAndDropsWhatItMissed) {
    Fixture f;
    f.open();
    f.add(request("due-b", Calendar{2025, 3, 10, 12, 0}));
    f.add(request("later-a", Interval{3600}));
    f.add(request("due-a", Calendar{2025, 3, 10, 11, 0}));
    f.add(request("due-gone", Calendar{2025, 3, 10, 10, 20}));
    f.centre.reset();
    f.log.take();
    // The requests must already be in the file at this point, since the next centre has no other
    // way to learn of them.
    EXPECT_EQ(f.files.contents.count(f.file), 1u);

    // Back at 11:14:59: 10:20 ended unseen, the interval fell due, 11:00 ended too.
    f.clock.start = localInstant(2025, 3, 10, 11, 14, 59) - f.loop.now();
    // The deliveries are checked without running the loop, so they have to happen while the centre
    // is constructed.
    f.open();
    EXPECT_EQ(f.shows(),
              std::vector<std::string>{"@0 server.show later-a [DUE] Title / Body {assignmentId=a1} +3600s"});
    EXPECT_EQ(f.pendingIds(), std::vector<std::string>{"due-b"});
    f.centre.reset();

    // Once more, within due-b's own minute: delivered at once.
    f.clock.start = localInstant(2025, 3, 10, 12, 0, 30) - f.loop.now();
    f.open();
    EXPECT_EQ(f.shows(),
              std::vector<std::string>{"@0 server.show due-b [DUE] Title / Body {assignmentId=a1} @2025-03-10 12:00"});
}

// Two requests share 10:30, so their delivery must follow the order in which they were added,
// which the file has to preserve, and not that of their identifiers.
TEST(ScheduledNotifications, ARestartFiresAtTheStoredTimesInTheStoredOrder) {
    Fixture f;
    f.open();
    f.add(request("due-b", Calendar{2025, 3, 10, 10, 30}));
    f.add(request("due-a", Calendar{2025, 3, 10, 10, 30}));
    f.add(request("later-a", Interval{600}));
    f.centre.reset();
    // Subtracting the loop's time makes the wall clock read exactly 10:20 now. The interval is
    // then due at 10:24:30, 270 s later, and the two calendar requests after 600 s.
    f.clock.start = localInstant(2025, 3, 10, 10, 20) - f.loop.now();
    f.open();
    f.log.take();
    EXPECT_EQ(f.pendingIds(), (std::vector<std::string>{"due-b", "due-a", "later-a"}));
    f.loop.advance(10min);
    // The interval counts from when it was added, 10:14:30.
    EXPECT_EQ(f.shows(), (std::vector<std::string>{
                             "@270000 server.show later-a [DUE] Title / Body {assignmentId=a1} +600s",
                             "@600000 server.show due-b [DUE] Title / Body {assignmentId=a1} @2025-03-10 10:30",
                             "@600000 server.show due-a [DUE] Title / Body {assignmentId=a1} @2025-03-10 10:30"}));
    EXPECT_EQ(f.pendingIds(), std::vector<std::string>{});
}

// The texts fail in turn as JSON, as a list, for missing fields and for fields of the wrong type.
// Each time the file is moved unchanged to a `.damaged` name, one line is logged, and the centre
// starts empty but usable.
TEST(ScheduledNotifications, ADamagedFileIsSetAside) {
    const char* const texts[] = {"not json", "{}", R"([{"identifier":"x"}])",
                                 R"([{"identifier":"x","title":"","subtitle":"","body":"","sound":true,
                                     "category":"","userInfo":{"a":1},"trigger":{},"fire":0}])"};
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        Fixture f;
        f.files.contents[f.file] = text;
        f.open();
        EXPECT_EQ(f.files.contents.at("/support/notifications.json.damaged"), text);
        EXPECT_FALSE(f.files.contents.contains(f.file));
        EXPECT_TRUE(f.pendingIds().empty());
        ASSERT_EQ(f.logged.size(), 1u);
        f.add(request("later-a", Interval{60}));
        EXPECT_EQ(f.pendingIds(), std::vector<std::string>{"later-a"});
    }
    // Far more than waiting requests ever take, or unreadable: set aside all the same; 16 MB,
    // the cap, is still read.
    const struct {
        const char* name;
        std::size_t size;
        bool readable;
        bool setAside;
    } bounds[] = {
        {"at the cap", 16 * 1024 * 1024, true, false},
        {"huge", 16 * 1024 * 1024 + 1, true, true},
        {"unreadable", 2, false, true},
    };
    for (const auto& c : bounds) {
        SCOPED_TRACE(c.name);
        Fixture f;
        std::string text = "[]";
        // Trailing spaces leave the empty list valid JSON, so size alone decides between the first
        // two cases. For the third, two bytes are just the "[]" itself.
        text.resize(c.size, ' ');
        f.files.contents[f.file] = text;
        if (!c.readable) f.files.unreadable.insert(f.file);
        f.open();
        EXPECT_EQ(f.files.contents.contains("/support/notifications.json.damaged"), c.setAside);
        if (c.setAside) {
            EXPECT_EQ(f.files.contents.at("/support/notifications.json.damaged").size(), text.size());
        }
        EXPECT_EQ(f.files.contents.contains(f.file), !c.setAside);
        EXPECT_EQ(f.logged.size(), c.setAside ? 1u : 0u);
    }
}

// A runaway title (3.5 M CJK characters, 10.5 MB) and the same as subtitle and body: each is cut
// as a shown text is before the request is kept in the file, or shown at once.
TEST(ScheduledNotifications, HugeTextsAreCutBeforeTheyAreKeptOrShown) {
    Fixture f;
    f.open();
    std::string huge;
    for (int n = 0; n < 3'500'000; ++n) huge += "\u4E00";
    const std::string cut = shortQuote(huge, kLongestShownText);
    // The three extra bytes are the ellipsis that `shortQuote` appends, which the limit does not
    // count.
    ASSERT_LE(cut.size(), kLongestShownText + 3);
    f.add({"later-a", {huge, huge, huge, true, "DUE", {}}, Interval{60}});
    // With no trigger this one is shown at once and never kept, so it checks the cut on the direct
    // path, while `later-a` checks it on the way to the file.
    f.add({"now", {huge, huge, huge, true, "", {}}, {}});
    std::vector<Notifications::Content> pending;
    auto collect = [&]() -> morvane::Task<void> {
        for (const Request& r : co_await f.centre->pending()) pending.push_back(r.content);
    };
    morvane::spawn(collect());
    f.loop.runUntilIdle();
    const Notifications::Content wanted{cut, cut, cut, true, "DUE", {}};
    EXPECT_EQ(pending, std::vector<Notifications::Content>{wanted});
    // Three cut texts and the small remainder of one request fit below four times the limit, so a
    // text written uncut would stand out.
    EXPECT_LT(f.files.contents.at(f.file).size(), 4 * kLongestShownText);
    EXPECT_EQ(f.shows(), std::vector<std::string>{"@0 server.show now " + cut + " (" + cut + ") / " + cut});
}

TEST(ScheduledNotifications, ResponsesReachTheHandler) {
    Fixture f;
    f.open();
    std::vector<std::string> seen;
    f.centre->setResponseHandler([&](Notifications::Response response) -> morvane::Task<void> {
        seen.push_back(response.action + " " + response.identifier + " " + response.content.title);
        co_return;
    });
    // Calling the stored handler plays a user's action on a notification that this centre never
    // showed: the content comes with the response, so no pending request is needed.
    f.server.handler_({"markDone", "due-a1", {"Essay", "", "Due today", true, "DUE", {}}});
    f.loop.runUntilIdle();
    EXPECT_EQ(seen, std::vector<std::string>{"markDone due-a1 Essay"});
}

}  // namespace
}  // namespace talvor
