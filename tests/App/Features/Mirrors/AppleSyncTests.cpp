#include "App/Features/Mirrors/AppleSync.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "Morvane/Runtime/MainLoop.h"
#include "Morvane/Runtime/Sleep.h"
#include "tests/support/fixtures/RunTask.h"
#include "tests/support/fixtures/TemporaryFolder.h"
#include "tests/support/fixtures/TestData.h"
#include "tests/support/fixtures/WidgetFeeds.h"
#include "tests/support/program/Telling.h"
#include "tests/support/services/CallLog.h"
#include "tests/support/services/FakeShell.h"

namespace talvor {
namespace {

using Entity = CalendarStore::Entity;

// A store in memory with one calendar "cal" and one list "list"; saves, removals and commits
// are logged.
class FakeCalendarStore final : public CalendarStore {
public:
    explicit FakeCalendarStore(testsupport::CallLog& log) : log_(log) {}

    bool access = true;
    std::optional<AccessAnswer> answer;
    std::map<std::string, Event> events;
    std::map<std::string, Reminder> reminders;
    std::function<void()> changed;
    // Every call fails with this while it is set, as a store whose service is down does.
    std::optional<std::string> unreachable;
    // The store's revision, which a test moves on for a change made outside; none: it cannot tell.
    std::optional<std::uint64_t> changes;
    int reads = 0;
    // How long each event's save waits, as a store across the bus does.
    morvane::MainLoop::Duration saving{0};

    morvane::Task<AccessAnswer> requestFullAccess(Entity) override {
        co_return answer.value_or(AccessAnswer{true, {}});
    }
    [[nodiscard]] bool hasFullAccess(Entity) const override { return access; }
    [[nodiscard]] std::vector<Calendar> calendars(Entity entity) const override {
        if (entity == Entity::events) return {{"cal", "Planner"}, {"ro", "Holidays", false}, {"b", "Another"}};
        return {{"list", "Planner"}};
    }
    morvane::Task<Found<Event>> event(std::string id) override {
        ++reads;
        if (unreachable) co_return Found<Event>{std::nullopt, unreachable};
        const auto found = events.find(id);
        co_return Found<Event>{found == events.end() ? std::nullopt : std::optional(found->second), std::nullopt};
    }
    morvane::Task<Found<Reminder>> reminder(std::string id) override {
        ++reads;
        if (unreachable) co_return Found<Reminder>{std::nullopt, unreachable};
        const auto found = reminders.find(id);
        co_return Found<Reminder>{found == reminders.end() ? std::nullopt : std::optional(found->second), std::nullopt};
    }
    morvane::Task<Saved> saveEvent(Event event) override {
        if (saving.count() > 0) (void)co_await morvane::sleep(saving);
        if (unreachable) co_return Saved{std::nullopt, unreachable};
        if (event.id.empty()) event.id = "e" + std::to_string(++made_);
        log_.add("store.saveEvent " + event.id + " " + *event.title);
        events[event.id] = event;
        co_return Saved{event.id, std::nullopt};
    }
    morvane::Task<bool> removeEvent(std::string id) override {
        if (unreachable) co_return false;
        log_.add("store.removeEvent " + id);
        co_return events.erase(id) == 1;
    }
    morvane::Task<Saved> saveReminder(Reminder reminder) override {
        if (unreachable) co_return Saved{std::nullopt, unreachable};
        if (reminder.id.empty()) reminder.id = "r" + std::to_string(++made_);
        log_.add("store.saveReminder " + reminder.id + " " + *reminder.title +
                 (reminder.completed ? " completed" : ""));
        reminders[reminder.id] = reminder;
        co_return Saved{reminder.id, std::nullopt};
    }
    morvane::Task<bool> removeReminder(std::string id) override {
        if (unreachable) co_return false;
        log_.add("store.removeReminder " + id);
        co_return reminders.erase(id) == 1;
    }
    bool commit() override {
        log_.add("store.commit");
        return true;
    }
    void setChangeHandler(std::function<void()> handler) override { changed = std::move(handler); }
    [[nodiscard]] std::optional<std::uint64_t> revision() const override { return changes; }

private:
    testsupport::CallLog& log_;
    int made_ = 0;
};

PlannerSnapshot planner(std::vector<PlannerSnapshot::Item> items, std::vector<const char*> doneIds = {}) {
    PlannerSnapshot snapshot;
    snapshot.signedIn = true;
    snapshot.account = "ab-C_9";
    snapshot.classes = {{"c", "Chemistry", "#10B981"}};
    snapshot.items = std::move(items);
    for (const char* id : doneIds) snapshot.doneIds.emplace_back(id);
    return snapshot;
}

struct Fixture {
    morvane::MainLoop loop{morvane::MainLoop::Clock::virtualTime};
    testsupport::CallLog log{loop};
    testsupport::FakeDefaults defaults{log};
    FakeCalendarStore store{log};
    testsupport::TemporaryFolder support;
    std::shared_ptr<const icu::TimeZone> zone = testsupport::zone("America/New_York");
    AppleSync sync{{defaults, store, support.path(), zone,
                    [this](const std::string& script) { log.add("page.evaluate " + script); }}};

    Fixture() {
        defaults.values = {{"calendarSync", true},
                           {"calendarId", std::string("cal")},
                           {"remindersSync", true},
                           {"remindersListId", std::string("list")}};
    }
    std::vector<std::string> pass(const std::optional<PlannerSnapshot>& snapshot) {
        testsupport::tell(sync, snapshot, zone);
        loop.advance(std::chrono::seconds(2));
        return log.take();
    }
};

TEST(AppleSync, TheLinksFileIsTheAccountsOwn) {
    testsupport::TemporaryFolder support;
    const struct {
        const char* account;
        const char* name;
    } names[] = {{"ab-C_9", "apple-links-abC9.json"},
                 {"---", "apple-links-.json"},
                 {"\u00e9\u65e5 1\u0301", "apple-links-\u00e9\u65e51\u0301.json"},
                 {"../x", "apple-links-x.json"}};
    for (const auto& c : names) EXPECT_EQ(AppleSync::Links::url(support.path(), c.account).filename(), c.name);

    const AppleSync::Links links{{{"i1", "e1"}}, {{"i1", "r1"}, {"i2", "r2"}}, {"i2"}};
    std::ofstream(AppleSync::Links::legacyURL(support.path())) << "{\"events\":{\"i1\":\"e1\"},\"reminders\":{\"i1\":"
                                                                  "\"r1\",\"i2\":\"r2\"},\"doneByPlanner\":[\"i2\"]}";
    // The old single-account file becomes the first account's, once.
    EXPECT_EQ(AppleSync::Links::load(support.path(), "a"), links);
    EXPECT_FALSE(std::filesystem::exists(AppleSync::Links::legacyURL(support.path())));
    EXPECT_EQ(AppleSync::Links::load(support.path(), "b"), AppleSync::Links{});
    links.save(support.path(), "c");
    EXPECT_EQ(AppleSync::Links::load(support.path(), "c"), links);

    for (const char* damaged :
         {"{\"events\":{},\"reminders\":{}}", "{\"events\":{\"i\":1},\"reminders\":{},\"doneByPlanner\":[]}",
          "{\"events\":{},\"reminders\":{},\"doneByPlanner\":[1]}", "[]", "not json"}) {
        std::ofstream(AppleSync::Links::url(support.path(), "d")) << damaged;
        EXPECT_EQ(AppleSync::Links::load(support.path(), "d"), AppleSync::Links{}) << damaged;
    }
}

TEST(AppleSync, TheHeadlessStoreEndsEveryAccessRequestWithItsError) {
    morvane::MainLoop loop(morvane::MainLoop::Clock::virtualTime);
    testsupport::CallLog log(loop);
    testsupport::FakeDefaults defaults(log);
    HeadlessCalendarStore headless;
    testsupport::TemporaryFolder support;
    AppleSync sync({defaults, headless, support.path(), testsupport::zone("UTC"), [](const std::string&) {}});
    testsupport::runTask(loop, sync.requestAccess(true));
    EXPECT_EQ(sync.lastError.get(), "Calendars and reminders aren't available on this system.");
    EXPECT_TRUE(sync.calendars.get().empty());
}

// Its reads are errors, never "no such item": a pass over it keeps the links for a store that
// comes back, which would otherwise get every item again.
TEST(AppleSync, APassOverTheHeadlessStoreKeepsTheLinks) {
    morvane::MainLoop loop(morvane::MainLoop::Clock::virtualTime);
    testsupport::CallLog log(loop);
    testsupport::FakeDefaults defaults(log);
    defaults.values = {{"calendarSync", true},
                       {"calendarId", std::string("cal")},
                       {"remindersSync", true},
                       {"remindersListId", std::string("list")}};
    HeadlessCalendarStore headless;
    testsupport::TemporaryFolder support;
    const AppleSync::Links links{{{"i1", "e1"}}, {{"i2", "r2"}}, {}};
    links.save(support.path(), "ab-C_9");
    AppleSync sync({defaults, headless, support.path(), testsupport::zone("UTC"), [](const std::string&) {}});
    testsupport::tell(sync, planner({}), testsupport::zone("UTC"));
    loop.advance(std::chrono::seconds(2));
    EXPECT_EQ(AppleSync::Links::load(support.path(), "ab-C_9"), links);
}

TEST(AppleSync, AccessAnswersBecomeTheLastError) {
    Fixture f;
    f.store.answer = CalendarStore::AccessAnswer{false, std::nullopt};
    testsupport::runTask(f.loop, f.sync.requestAccess(true));
    EXPECT_EQ(f.sync.lastError.get(),
              "Talvor Planner isn't allowed to use Calendar. Turn it on in System Settings "
              "\u2192 Privacy & Security \u2192 Calendars.");
    testsupport::runTask(f.loop, f.sync.requestAccess(false));
    EXPECT_EQ(f.sync.lastError.get(),
              "Talvor Planner isn't allowed to use Reminders. Turn it on in System Settings "
              "\u2192 Privacy & Security \u2192 Reminders.");
    f.store.answer.reset();
    testsupport::runTask(f.loop, f.sync.requestAccess(false));
    EXPECT_FALSE(f.sync.lastError.get());
    // Writable calendars only, by title.
    EXPECT_EQ(f.sync.calendars.get(), (std::vector<AppleSync::Source>{{"b", "Another"}, {"cal", "Planner"}}));
}

TEST(AppleSync, CallsWithinOneAndAHalfSecondsGiveOnePass) {
    Fixture f;
    const PlannerSnapshot snapshot = planner({});
    testsupport::tell(f.sync, snapshot, f.zone);
    f.loop.advance(std::chrono::milliseconds(1000));
    f.sync.syncSoon();
    f.loop.advance(std::chrono::milliseconds(1400));
    f.sync.syncSoon();
    f.loop.advance(std::chrono::seconds(5));
    EXPECT_EQ(f.log.take(), std::vector<std::string>{"@3900 store.commit"});
}

TEST(AppleSync, ItemsAreMirroredUpdatedCompletedAndRemoved) {
    Fixture f;
    const icu::TimeZone& z = *f.zone;
    PlannerSnapshot snapshot = planner({{"i1", "Lab", "2025-03-10T15:00:00", "c"},
                                        {"i2", "Essay", "2025-03-11T23:59:00", "x"},
                                        {"i3", "Someday", "later", "c"}});
    EXPECT_EQ(f.pass(snapshot),
              (std::vector<std::string>{"@1500 store.saveEvent e1 Lab", "@1500 store.saveEvent e2 Essay",
                                        "@1500 store.saveReminder r3 Lab", "@1500 store.saveReminder r4 Essay",
                                        "@1500 store.saveReminder r5 Someday", "@1500 store.commit"}));
    const auto& lab = f.store.events.at("e1");
    EXPECT_EQ(lab.start, testsupport::wall(z, 2025, 3, 10, 14, 30));
    EXPECT_EQ(lab.end, testsupport::wall(z, 2025, 3, 10, 15));
    EXPECT_EQ(lab.notes, "Chemistry \u00B7 Talvor Planner");
    const auto& essay = f.store.events.at("e2");
    EXPECT_TRUE(essay.allDay);
    EXPECT_EQ(essay.start, testsupport::wall(z, 2025, 3, 11));
    EXPECT_EQ(essay.end, *essay.start + 86400);
    EXPECT_EQ(essay.notes, "Talvor Planner");
    EXPECT_EQ(f.store.reminders.at("r3").due, (CalendarStore::DueComponents{2025, 3, 10, 15, 0}));
    EXPECT_EQ(f.store.reminders.at("r4").due, (CalendarStore::DueComponents{2025, 3, 11, std::nullopt, std::nullopt}));
    EXPECT_FALSE(f.store.reminders.at("r5").due);
    EXPECT_EQ(AppleSync::Links::load(f.support.path(), "ab-C_9"), f.sync.links());

    // Nothing changed: nothing saved. An event moved outside is put back.
    EXPECT_EQ(f.pass(snapshot), std::vector<std::string>{"@3500 store.commit"});
    f.store.events.at("e1").start = 0;
    EXPECT_EQ(f.pass(snapshot), (std::vector<std::string>{"@5500 store.saveEvent e1 Lab", "@5500 store.commit"}));

    // i1 done in the planner: its event goes, its reminder is ticked off and kept.
    snapshot = planner({{"i2", "Essay", "2025-03-11T23:59:00", "x"}, {"i3", "Someday", "later", "c"}}, {"i1"});
    EXPECT_EQ(f.pass(snapshot),
              (std::vector<std::string>{"@7500 store.removeEvent e1", "@7500 store.saveReminder r3 Lab completed",
                                        "@7500 store.commit"}));
    EXPECT_TRUE(f.sync.links().doneByPlanner.contains("i1"));

    // The user ticks i2's reminder off: the page is told, every change of the store too.
    f.store.reminders.at("r4").completed = true;
    f.store.changed();
    f.loop.runUntilIdle();
    EXPECT_EQ(f.log.take(), std::vector<std::string>{R"(@8000 page.evaluate setCompleted("i2", true))"});
    EXPECT_EQ(f.pass(snapshot),
              (std::vector<std::string>{R"(@9500 page.evaluate setCompleted("i2", true))", "@9500 store.commit"}));

    // Reminders turned off: every linked reminder goes; i1 left both lists.
    f.defaults.values["remindersSync"] = false;
    EXPECT_EQ(f.pass(planner({{"i2", "Essay", "2025-03-11T23:59:00", "x"}})),
              (std::vector<std::string>{"@11500 store.removeReminder r3", "@11500 store.removeReminder r4",
                                        "@11500 store.removeReminder r5", "@11500 store.commit"}));
    EXPECT_TRUE(f.sync.links().reminders.empty() && f.sync.links().doneByPlanner.empty());
}

// A pass works from the snapshot of its start to its end, though a newer one replaces it while
// the pass waits on the store and nothing else holds it: the newer one is the next pass's.
TEST(AppleSync, APassOutlivesTheSnapshotItStartedFrom) {
    Fixture f;
    f.store.saving = std::chrono::milliseconds(100);
    testsupport::tell(f.sync, planner({{"i1", "Lab", "2025-03-10T15:00:00", "c"}, {"i2", "Essay", "later", "c"}}),
                      f.zone);
    f.loop.advance(std::chrono::milliseconds(1550));
    testsupport::tell(f.sync, planner({{"i3", "Quiz", "2025-03-12T09:00:00", "c"}}), f.zone);
    f.loop.advance(std::chrono::seconds(5));
    EXPECT_EQ(f.log.take(), (std::vector<std::string>{"@1600 store.saveEvent e1 Lab", "@1600 store.saveReminder r2 Lab",
                                                      "@1600 store.saveReminder r3 Essay", "@1600 store.commit",
                                                      "@3050 store.removeEvent e1", "@3150 store.saveEvent e4 Quiz",
                                                      "@3150 store.removeReminder r2", "@3150 store.removeReminder r3",
                                                      "@3150 store.saveReminder r5 Quiz", "@3150 store.commit"}));
}

// A store that cannot be reached says nothing of what it holds: the links stay, nothing is made
// twice, and the pass says why it could not write.
TEST(AppleSync, AnUnreachableStoreKeepsTheLinksAndMakesNoSecondCopy) {
    Fixture f;
    const PlannerSnapshot snapshot = planner({{"i1", "Lab", "2025-03-10T15:00:00", "c"}});
    f.pass(snapshot);
    const AppleSync::Links made = f.sync.links();
    ASSERT_EQ(made.events.size(), 1u);

    f.store.unreachable = "The calendar factory is not running.";
    EXPECT_EQ(f.pass(planner({{"i1", "Lab report", "2025-03-10T15:00:00", "c"}})),
              std::vector<std::string>{"@3500 store.commit"});
    EXPECT_EQ(f.sync.links(), made);
    EXPECT_EQ(f.sync.lastError.get(), "The calendar factory is not running.");
    // Turned off while down: what was made is still to be removed once the store answers.
    f.defaults.values["calendarSync"] = false;
    f.defaults.values["remindersSync"] = false;
    EXPECT_EQ(f.pass(snapshot), std::vector<std::string>{"@5500 store.commit"});
    EXPECT_EQ(AppleSync::Links::load(f.support.path(), "ab-C_9"), made);

    f.store.unreachable.reset();
    EXPECT_EQ(f.pass(snapshot), (std::vector<std::string>{"@7500 store.removeEvent e1", "@7500 store.removeReminder r2",
                                                          "@7500 store.commit"}));
    EXPECT_TRUE(f.store.events.empty() && f.store.reminders.empty());
}

// While the store reports no change of its own, a pass after one that left nothing to try again
// reads and writes only the items that differ, and one over the same items does nothing at all.
TEST(AppleSync, AfterASettledPassOnlyWhatDiffersIsReadAgain) {
    Fixture f;
    f.store.changes = 1;
    PlannerSnapshot snapshot = planner({{"i1", "Lab", "2025-03-10T15:00:00", "c"},
                                        {"i2", "Essay", "2025-03-11T23:59:00", "x"},
                                        {"i3", "Quiz", "2025-03-12T09:00:00", "c"}});
    EXPECT_EQ(f.pass(snapshot).size(), 7u);
    f.store.reads = 0;
    EXPECT_TRUE(f.pass(snapshot).empty());
    EXPECT_EQ(f.store.reads, 0);

    snapshot.items[0].title = "Lab report";
    EXPECT_EQ(f.pass(snapshot),
              (std::vector<std::string>{"@5500 store.saveEvent e1 Lab report", "@5500 store.saveReminder r4 Lab report",
                                        "@5500 store.commit"}));
    EXPECT_EQ(f.store.reads, 2);
    // A class renamed changes the notes of its items only.
    snapshot.classes[0].name = "Biology";
    f.store.reads = 0;
    EXPECT_EQ(f.pass(snapshot).size(), 5u);
    EXPECT_EQ(f.store.reads, 4);
    EXPECT_EQ(f.store.events.at("e3").notes, "Biology \u00B7 Talvor Planner");

    // Changed outside: everything is compared again, and what was changed is put back.
    f.store.events.at("e2").title = "Moved";
    f.store.changes = 2;
    f.store.reads = 0;
    EXPECT_EQ(f.pass(snapshot), (std::vector<std::string>{"@9500 store.saveEvent e2 Essay", "@9500 store.commit"}));
    EXPECT_EQ(f.store.reads, 6);

    // A pass that could not write leaves it to the next one, though nothing else changed.
    f.store.unreachable = "The calendar factory is not running.";
    snapshot.items[1].title = "Essay draft";
    EXPECT_EQ(f.pass(snapshot), std::vector<std::string>{"@11500 store.commit"});
    f.store.unreachable.reset();
    EXPECT_EQ(f.pass(snapshot),
              (std::vector<std::string>{"@13500 store.saveEvent e2 Essay draft",
                                        "@13500 store.saveReminder r5 Essay draft", "@13500 store.commit"}));

    // A reminder ticked off outside is told to the page at every pass while the page lists it.
    f.store.reminders.at("r6").completed = true;
    f.store.changes = 3;
    for (const int at : {15500, 17500})
        EXPECT_EQ(f.pass(snapshot),
                  (std::vector<std::string>{"@" + std::to_string(at) + R"( page.evaluate setCompleted("i3", true))",
                                            "@" + std::to_string(at) + " store.commit"}));

    // Done in the planner, then gone from it altogether.
    snapshot.items.pop_back();
    snapshot.doneIds.emplace_back("i3");
    f.store.reminders.at("r6").completed = false;
    f.store.changes = 4;
    EXPECT_EQ(f.pass(snapshot),
              (std::vector<std::string>{"@19500 store.removeEvent e3", "@19500 store.saveReminder r6 Quiz completed",
                                        "@19500 store.commit"}));
    EXPECT_TRUE(f.pass(snapshot).empty());
    snapshot.doneIds.clear();
    EXPECT_EQ(f.pass(snapshot), (std::vector<std::string>{"@23500 store.removeReminder r6", "@23500 store.commit"}));
    // A class's colour is nothing the mirror writes.
    f.store.reads = 0;
    snapshot.classes[0].color = "#000000";
    EXPECT_TRUE(f.pass(snapshot).empty());
    EXPECT_TRUE(f.pass(snapshot).empty());
    EXPECT_EQ(f.store.reads, 0);
}

TEST(AppleSync, NoPassWithoutASignedInUnlockedAccount) {
    Fixture f;
    PlannerSnapshot locked = planner({{"i1", "Lab", "2025-03-10", "c"}});
    locked.locked = true;
    PlannerSnapshot anonymous = planner({{"i1", "Lab", "2025-03-10", "c"}});
    anonymous.account = "";
    for (const auto& snapshot : {std::optional<PlannerSnapshot>(), std::optional(locked), std::optional(anonymous)})
        EXPECT_TRUE(f.pass(snapshot).empty());
}

}  // namespace
}  // namespace talvor
