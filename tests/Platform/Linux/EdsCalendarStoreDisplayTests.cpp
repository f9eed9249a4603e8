// The calendar mirror over evolution-data-server, started on the private session bus with
// private XDG folders (scripts/with-display): a local calendar and task list made here.

#include "Platform/Linux/EdsCalendarStore.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <libecal/libecal.h>
#include <libedataserver/libedataserver.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "App/Features/Mirrors/AppleSync.h"
#include "Morvane/Runtime/MainLoop.h"
#include "Platform/Linux/GLibMainLoop.h"
#include "tests/support/desktop/GLibLoop.h"
#include "tests/support/desktop/Screenshot.h"
#include "tests/support/desktop/WaitFor.h"
#include "tests/support/fixtures/ChildProcess.h"
#include "tests/support/fixtures/GLibTask.h"
#include "tests/support/fixtures/TemporaryFolder.h"
#include "tests/support/fixtures/TestData.h"
#include "tests/support/fixtures/WidgetFeeds.h"
#include "tests/support/program/ProgramOnStub.h"
#include "tests/support/program/Telling.h"
#include "tests/support/program/WebFixtureServer.h"
#include "tests/support/services/CallLog.h"
#include "tests/support/services/FakeShell.h"

namespace talvor {
namespace {

using namespace std::chrono_literals;

// A new local source of the given kind in the registry; its UID.
std::string makeSource(ESourceRegistry* registry, const char* extension, const char* name) {
    ESource* source = e_source_new(nullptr, nullptr, nullptr);
    e_source_set_parent(source, "local-stub");
    e_source_set_display_name(source, name);
    e_source_backend_set_backend_name(static_cast<ESourceBackend*>(e_source_get_extension(source, extension)), "local");
    GError* error = nullptr;
    EXPECT_TRUE(e_source_registry_commit_source_sync(registry, source, nullptr, &error))
        << (error ? error->message : "");
    std::string uid = e_source_get_uid(source);
    g_object_unref(source);
    return uid;
}

// A client of the source, or none and why not.
ECalClient* tryConnect(ESourceRegistry* registry, const std::string& uid, ECalClientSourceType type, std::string& why) {
    ESource* source = e_source_registry_ref_source(registry, uid.c_str());
    GError* error = nullptr;
    EClient* client = e_cal_client_connect_sync(source, type, -1, nullptr, &error);
    g_object_unref(source);
    if (error) why = error->message;
    g_clear_error(&error);
    return E_CAL_CLIENT(client);
}

ECalClient* connect(ESourceRegistry* registry, const std::string& uid, ECalClientSourceType type) {
    std::string why;
    ECalClient* client = tryConnect(registry, uid, type, why);
    EXPECT_TRUE(client) << why;
    return client;
}

// The components of the client, by summary.
std::map<std::string, ICalComponent*> bySummary(ECalClient* client) {
    GSList* list = nullptr;
    EXPECT_TRUE(e_cal_client_get_object_list_sync(client, "#t", &list, nullptr, nullptr));
    std::map<std::string, ICalComponent*> out;
    for (GSList* at = list; at; at = at->next) {
        auto* component = static_cast<ICalComponent*>(at->data);
        out[i_cal_component_get_summary(component)] = i_cal_component_clone(component);
    }
    e_client_util_free_object_slist(list);
    return out;
}

double startOf(ICalComponent* component) {
    ICalTime* time = i_cal_component_get_dtstart(component);
    const double seconds = double(i_cal_time_as_timet(time));
    g_object_unref(time);
    return seconds;
}

// The bus's names that start with `prefix`.
std::vector<std::string> namesOnBus(GDBusConnection* bus, const std::string& prefix) {
    GVariant* reply = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", "ListNames", nullptr, G_VARIANT_TYPE("(as)"),
                                                  G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
    std::vector<std::string> out;
    if (!reply) return out;
    GVariantIter* names = nullptr;
    g_variant_get(reply, "(as)", &names);
    const char* name = nullptr;
    while (g_variant_iter_next(names, "&s", &name))
        if (std::string_view(name).starts_with(prefix)) out.emplace_back(name);
    g_variant_iter_free(names);
    g_variant_unref(reply);
    return out;
}

// Ends the process that owns the bus name, which this test's bus started; the name passes to
// whoever queued for it.
void stopService(GDBusConnection* bus, const char* name) {
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetConnectionUnixProcessID",
        g_variant_new("(s)", name), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
    ASSERT_TRUE(reply) << name;
    guint32 pid = 0;
    g_variant_get(reply, "(u)", &pid);
    g_variant_unref(reply);
    kill(pid_t(pid), SIGKILL);
}

template <class T>
T finish(morvane::Task<T> task) {
    return testsupport::finish(std::move(task), testsupport::kEventWait);
}

PlannerSnapshot planner(std::vector<PlannerSnapshot::Item> items, std::vector<const char*> doneIds = {}) {
    PlannerSnapshot snapshot;
    snapshot.signedIn = true;
    snapshot.account = "student";
    snapshot.classes = {{"c", "Chemistry", "#10B981"}};
    snapshot.items = std::move(items);
    for (const char* id : doneIds) snapshot.doneIds.emplace_back(id);
    return snapshot;
}

TEST(EdsCalendarStore, TheMirrorWritesUpdatesHearsTicksAndRemovesOnlyItsOwn) {
    morvane::MainLoop loop(morvane::MainLoop::Clock::real);
    GLibMainLoop glib(loop);
    GError* error = nullptr;
    ESourceRegistry* registry = e_source_registry_new_sync(nullptr, &error);
    ASSERT_TRUE(registry) << (error ? error->message : "");
    const std::string calendarId = makeSource(registry, E_SOURCE_EXTENSION_CALENDAR, "Planner");
    const std::string listId = makeSource(registry, E_SOURCE_EXTENSION_TASK_LIST, "Homework");

    testsupport::CallLog log(loop);
    testsupport::FakeDefaults defaults(log);
    defaults.values = {
        {"calendarSync", true}, {"calendarId", calendarId}, {"remindersSync", true}, {"remindersListId", listId}};
    testsupport::TemporaryFolder support;
    const auto zone = testsupport::zone("UTC");
    EdsCalendarStore store(zone);
    std::vector<std::string> page;
    AppleSync sync({defaults, store, support.path(), zone, [&](const std::string& script) { page.push_back(script); }});

    // Access is the registry opening; its sources are what the page is offered.
    bool asked = false;
    auto ask = [&]() -> morvane::Task<void> {
        co_await sync.requestAccess(true);
        asked = true;
    };
    morvane::spawn(ask());
    testsupport::iterateUntil([&] { return asked; }, testsupport::kEventWait);
    ASSERT_TRUE(asked);
    EXPECT_FALSE(sync.lastError.get());
    const auto& calendars = sync.calendars.get();
    EXPECT_TRUE(std::any_of(calendars.begin(), calendars.end(),
                            [&](const AppleSync::Source& s) { return s.id == calendarId && s.title == "Planner"; }));
    sync.reloadSources();
    const auto& lists = sync.reminderLists.get();
    EXPECT_TRUE(std::any_of(lists.begin(), lists.end(),
                            [&](const AppleSync::Source& s) { return s.id == listId && s.title == "Homework"; }));

    ECalClient* events = connect(registry, calendarId, E_CAL_CLIENT_SOURCE_TYPE_EVENTS);
    ECalClient* tasks = connect(registry, listId, E_CAL_CLIENT_SOURCE_TYPE_TASKS);
    // The student's own event, which the mirror never touches.
    ICalComponent* own = i_cal_component_new_from_string(
        "BEGIN:VEVENT\r\nUID:own\r\nSUMMARY:Dentist\r\nDTSTART:20250312T090000Z\r\nDTEND:20250312T100000Z\r\n"
        "END:VEVENT\r\n");
    ASSERT_TRUE(e_cal_client_create_object_sync(events, own, E_CAL_OPERATION_FLAG_NONE, nullptr, nullptr, nullptr));
    g_object_unref(own);

    const auto pass = [&](const PlannerSnapshot& snapshot) {
        testsupport::tell(sync, snapshot, zone);
        const auto before = AppleSync::Links::load(support.path(), "student");
        bool saved = false;
        testsupport::iterateUntil(
            [&] {
                saved = std::filesystem::exists(AppleSync::Links::url(support.path(), "student")) &&
                        AppleSync::Links::load(support.path(), "student") == sync.links() && !(sync.links() == before);
                return saved;
            },
            testsupport::kEventWait);
    };
    pass(planner({{"i1", "Lab", "2025-03-10T15:00:00", "c"}, {"i2", "Essay", "2025-03-11T23:59:00", "x"}}));
    auto made = bySummary(events);
    ASSERT_EQ(made.size(), 3u);
    EXPECT_EQ(startOf(made.at("Lab")), testsupport::wall(*zone, 2025, 3, 10, 14, 30));
    EXPECT_STREQ(i_cal_component_get_description(made.at("Lab")), "Chemistry \u00B7 Talvor Planner");
    ICalTime* essayStart = i_cal_component_get_dtstart(made.at("Essay"));
    EXPECT_TRUE(i_cal_time_is_date(essayStart));
    EXPECT_EQ(i_cal_time_get_day(essayStart), 11);
    g_object_unref(essayStart);
    auto reminders = bySummary(tasks);
    ASSERT_EQ(reminders.size(), 2u);
    ICalTime* due = i_cal_component_get_due(reminders.at("Lab"));
    EXPECT_EQ(i_cal_time_get_hour(due), 15);
    g_object_unref(due);
    for (auto& [title, component] : made) g_object_unref(component);
    for (auto& [title, component] : reminders) g_object_unref(component);

    // Lab retitled, Essay gone: exactly those change.
    pass(planner({{"i1", "Lab report", "2025-03-10T15:00:00", "c"}}));
    made = bySummary(events);
    EXPECT_EQ(made.size(), 2u);
    EXPECT_TRUE(made.contains("Lab report") && made.contains("Dentist"));
    for (auto& [title, component] : made) g_object_unref(component);

    // A task of the student's own, done: the mirror knows no item for it, and tells nothing.
    ICalComponent* foreign = i_cal_component_new_from_string(
        "BEGIN:VTODO\r\nUID:groceries\r\nSUMMARY:Groceries\r\nSTATUS:COMPLETED\r\nEND:VTODO\r\n");
    ASSERT_TRUE(e_cal_client_create_object_sync(tasks, foreign, E_CAL_OPERATION_FLAG_NONE, nullptr, nullptr, nullptr));
    g_object_unref(foreign);
    EXPECT_TRUE(testsupport::stillAfter(
        500ms, [&] { return page.empty(); }, testsupport::loopMoment))
        << testing::PrintToString(page);

    // The student ticks the reminder off in a task app: the page completes the item, once.
    reminders = bySummary(tasks);
    ASSERT_EQ(reminders.size(), 2u);
    ICalComponent* ticked = reminders.at("Lab report");
    i_cal_component_set_status(ticked, I_CAL_STATUS_COMPLETED);
    ASSERT_TRUE(
        e_cal_client_modify_object_sync(tasks, ticked, E_CAL_OBJ_MOD_ALL, E_CAL_OPERATION_FLAG_NONE, nullptr, nullptr));
    for (auto& [title, component] : reminders) g_object_unref(component);
    ASSERT_TRUE(testsupport::iterateUntil([&] { return !page.empty(); }, testsupport::kEventWait));
    EXPECT_TRUE(testsupport::stillAfter(
        500ms, [&] { return page == std::vector<std::string>{R"(setCompleted("i1", true))"}; },
        testsupport::loopMoment))
        << testing::PrintToString(page);

    // Both mirrors off: what the mirror made goes, the student's event stays.
    defaults.values["calendarSync"] = false;
    defaults.values["remindersSync"] = false;
    pass(planner({{"i1", "Lab report", "2025-03-10T15:00:00", "c"}}));
    made = bySummary(events);
    EXPECT_EQ(made.size(), 1u);
    EXPECT_TRUE(made.contains("Dentist"));
    for (auto& [title, component] : made) g_object_unref(component);
    reminders = bySummary(tasks);
    EXPECT_EQ(reminders.size(), 1u);
    EXPECT_TRUE(reminders.contains("Groceries"));
    for (auto& [title, component] : reminders) g_object_unref(component);

    g_object_unref(events);
    g_object_unref(tasks);
    g_object_unref(registry);
}

// The summaries of the calendar's events, sorted; through a client of its own, which a
// factory started anew serves. None while the calendar cannot be reached: a poll asks again, as
// a factory whose registry was replaced by an earlier test may fail a first connection.
std::optional<std::vector<std::string>> summariesOnceReachable(ESourceRegistry* registry,
                                                               const std::string& calendarId) {
    std::string why;
    ECalClient* client = tryConnect(registry, calendarId, E_CAL_CLIENT_SOURCE_TYPE_EVENTS, why);
    if (!client) return std::nullopt;
    std::vector<std::string> out;
    GSList* list = nullptr;
    if (e_cal_client_get_object_list_sync(client, "#t", &list, nullptr, nullptr))
        for (GSList* at = list; at; at = at->next)
            out.emplace_back(i_cal_component_get_summary(static_cast<ICalComponent*>(at->data)));
    e_client_util_free_object_slist(list);
    g_object_unref(client);
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<std::string> summaries(ESourceRegistry* registry, const std::string& calendarId) {
    std::optional<std::vector<std::string>> read = summariesOnceReachable(registry, calendarId);
    EXPECT_TRUE(read) << "the calendar " << calendarId << " cannot be reached";
    return read.value_or(std::vector<std::string>{});
}

// Titles a page may send that iCalendar must carry as they are: a megabyte, and control
// characters with the text format's own separators.
TEST(EdsCalendarStore, OddTitlesAreWrittenAndReadBackAsTheyAre) {
    morvane::MainLoop loop(morvane::MainLoop::Clock::real);
    GLibMainLoop glib(loop);
    GError* error = nullptr;
    ESourceRegistry* registry = e_source_registry_new_sync(nullptr, &error);
    ASSERT_TRUE(registry) << (error ? error->message : "");
    const std::string calendarId = makeSource(registry, E_SOURCE_EXTENSION_CALENDAR, "Odd");
    EdsCalendarStore store(testsupport::zone("UTC"));
    ASSERT_TRUE(finish(store.requestFullAccess(CalendarStore::Entity::events)).granted);
    for (const std::string& title : {std::string(1024 * 1024, 'x'), std::string("a\x01"
                                                                                "b\tc\nd;e,f\\g:h")}) {
        CalendarStore::Event event;
        event.calendarId = calendarId;
        event.title = title;
        event.notes = "Talvor Planner";
        event.start = 1'800'000'000;
        event.end = 1'800'001'800;
        const auto saved = finish(store.saveEvent(event));
        ASSERT_TRUE(saved.id) << saved.error.value_or("");
        const auto found = finish(store.event(*saved.id));
        ASSERT_TRUE(found.item) << found.error.value_or("");
        EXPECT_EQ(found.item->title, title);
        EXPECT_EQ(found.item->start, 1'800'000'000);
    }
    // As the calendar factory keeps them, not only as this store remembers them.
    const std::vector<std::string> kept = summaries(registry, calendarId);
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0],
              "a\x01"
              "b\tc\nd;e,f\\g:h");
    EXPECT_EQ(kept[1], std::string(1024 * 1024, 'x'));
    g_object_unref(registry);
}

// Many items a call: more than one call's worth (100 here) made at once; a removal that names
// one item that is not there fails as a whole at the factory, and each of the others is still
// removed. The store's own writes leave its revision as it was; another program's moves it on.
// `count` half-hour events "E0", "E1", … an hour apart in the calendar.
std::vector<CalendarStore::Event> hourlyEvents(const std::string& calendarId, int count) {
    std::vector<CalendarStore::Event> events;
    for (int i = 0; i < count; ++i) {
        CalendarStore::Event event;
        event.calendarId = calendarId;
        event.title = "E" + std::to_string(i);
        event.notes = "Talvor Planner";
        event.start = 1'800'000'000 + i * 3600;
        event.end = *event.start + 1800;
        events.push_back(event);
    }
    return events;
}

// Whether the store comes to hold the item of `id` (or no longer to hold it) as the view tells of
// another client's change. The view tells of changes in the order the calendar made them: by
// then it has told of every earlier write, this store's own too.
bool toldOf(EdsCalendarStore& store, const std::string& id, bool held) {
    return testsupport::iterateUntil([&] { return finish(store.event(id)).item.has_value() == held; },
                                     testsupport::kEventWait);
}

TEST(EdsCalendarStore, ManyItemsACallAndAFailedCallToldItemByItem) {
    morvane::MainLoop loop(morvane::MainLoop::Clock::real);
    GLibMainLoop glib(loop);
    GError* error = nullptr;
    ESourceRegistry* registry = e_source_registry_new_sync(nullptr, &error);
    ASSERT_TRUE(registry) << (error ? error->message : "");
    const std::string calendarId = makeSource(registry, E_SOURCE_EXTENSION_CALENDAR, "Batch");
    EdsCalendarStore store(testsupport::zone("UTC"), 100);
    ASSERT_TRUE(finish(store.requestFullAccess(CalendarStore::Entity::events)).granted);
    const std::vector<CalendarStore::Event> events = hourlyEvents(calendarId, 250);
    const auto saved = finish(store.saveEvents(events));
    ASSERT_EQ(saved.size(), events.size());
    std::set<std::string> ids;
    for (const auto& one : saved) {
        ASSERT_TRUE(one.id) << one.error.value_or("");
        ids.insert(*one.id);
    }
    EXPECT_EQ(ids.size(), events.size());
    EXPECT_EQ(summaries(registry, calendarId).size(), events.size());
    const auto read = finish(store.events({*saved[0].id, *saved[249].id, calendarId + "/none"}));
    ASSERT_EQ(read.size(), 3u);
    EXPECT_EQ(read[0].item->title, "E0");
    EXPECT_EQ(read[1].item->start, 1'800'000'000 + 249 * 3600);
    EXPECT_FALSE(read[2].item || read[2].error);

    std::vector<std::string> removals;
    for (int i = 0; i < 10; ++i) removals.push_back(*saved[i].id);
    removals.push_back(calendarId + "/not-there");
    const auto removed = finish(store.removeEvents(removals));
    EXPECT_EQ(removed, std::vector<bool>({true, true, true, true, true, true, true, true, true, true, false}));
    EXPECT_EQ(summaries(registry, calendarId).size(), events.size() - 10);

    const auto revision = store.revision();
    ECalClient* other = connect(registry, calendarId, E_CAL_CLIENT_SOURCE_TYPE_EVENTS);
    ASSERT_TRUE(e_cal_client_remove_object_sync(other, saved[200].id->substr(calendarId.size() + 1).c_str(), nullptr,
                                                E_CAL_OBJ_MOD_ALL, E_CAL_OPERATION_FLAG_NONE, nullptr, nullptr));
    EXPECT_TRUE(toldOf(store, *saved[200].id, false));
    EXPECT_EQ(store.revision().value_or(0), revision.value_or(0) + 1);
    g_object_unref(other);
    g_object_unref(registry);
}

// The calendar factory gathers its views' notices for a moment, more under load: the view tells
// of an item saved only once the store has removed it or saved it again. That news of its own
// write neither brings the item back nor puts back its first save, nor moves the revision on;
// only the change another client makes after them does.
TEST(EdsCalendarStore, ItsOwnWritesToldLateAreNoNews) {
    morvane::MainLoop loop(morvane::MainLoop::Clock::real);
    GLibMainLoop glib(loop);
    GError* error = nullptr;
    ESourceRegistry* registry = e_source_registry_new_sync(nullptr, &error);
    ASSERT_TRUE(registry) << (error ? error->message : "");
    const std::string calendarId = makeSource(registry, E_SOURCE_EXTENSION_CALENDAR, "Late");
    EdsCalendarStore store(testsupport::zone("UTC"));
    ASSERT_TRUE(finish(store.requestFullAccess(CalendarStore::Entity::events)).granted);
    std::vector<CalendarStore::Event> events = hourlyEvents(calendarId, 2);
    const auto revision = store.revision();
    const auto gone = finish(store.saveEvent(events[0]));
    ASSERT_TRUE(gone.id) << gone.error.value_or("");
    EXPECT_TRUE(finish(store.removeEvent(*gone.id)));
    const auto renamed = finish(store.saveEvent(events[1]));
    ASSERT_TRUE(renamed.id) << renamed.error.value_or("");
    events[1].id = *renamed.id;
    events[1].title = "Renamed";
    EXPECT_EQ(finish(store.saveEvent(events[1])).id, renamed.id);

    ECalClient* other = connect(registry, calendarId, E_CAL_CLIENT_SOURCE_TYPE_EVENTS);
    ICalComponent* theirs = i_cal_component_new_from_string(
        "BEGIN:VEVENT\r\nUID:theirs\r\nSUMMARY:Dentist\r\nDTSTART:20270312T090000Z\r\nDTEND:20270312T100000Z\r\n"
        "END:VEVENT\r\n");
    ASSERT_TRUE(e_cal_client_create_object_sync(other, theirs, E_CAL_OPERATION_FLAG_NONE, nullptr, nullptr, nullptr));
    g_object_unref(theirs);
    EXPECT_TRUE(toldOf(store, calendarId + "/theirs", true));
    EXPECT_EQ(store.revision().value_or(0), revision.value_or(0) + 1);
    EXPECT_FALSE(finish(store.event(*gone.id)).item);
    const auto found = finish(store.event(*renamed.id));
    ASSERT_TRUE(found.item);
    EXPECT_EQ(found.item->title, "Renamed");
    EXPECT_EQ(summaries(registry, calendarId), std::vector<std::string>({"Dentist", "Renamed"}));
    g_object_unref(other);
    g_object_unref(registry);
}

// Another client removes every eighth item just before a pass replaces them all, as a rename
// does: each failed call is sorted by what the calendar holds, the held replaced, the removed
// made again under their own UIDs, in a few calls a batch rather than about one an item.
TEST(EdsCalendarStore, ItemsRemovedByAnotherClientCostAFewCallsABatchAndAreMadeAgain) {
    morvane::MainLoop loop(morvane::MainLoop::Clock::real);
    GLibMainLoop glib(loop);
    GError* error = nullptr;
    ESourceRegistry* registry = e_source_registry_new_sync(nullptr, &error);
    ASSERT_TRUE(registry) << (error ? error->message : "");
    const std::string calendarId = makeSource(registry, E_SOURCE_EXTENSION_CALENDAR, "Renamed");
    EdsCalendarStore store(testsupport::zone("UTC"), 100);
    ASSERT_TRUE(finish(store.requestFullAccess(CalendarStore::Entity::events)).granted);
    std::vector<CalendarStore::Event> events = hourlyEvents(calendarId, 300);
    const auto saved = finish(store.saveEvents(events));
    ECalClient* other = connect(registry, calendarId, E_CAL_CLIENT_SOURCE_TYPE_EVENTS);
    for (std::size_t at = 0; at < events.size(); ++at) {
        ASSERT_TRUE(saved[at].id) << saved[at].error.value_or("");
        events[at].id = *saved[at].id;
        events[at].title = "Renamed " + std::to_string(at);
        if (at % 8 != 7) continue;
        ASSERT_TRUE(e_cal_client_remove_object_sync(other, saved[at].id->substr(calendarId.size() + 1).c_str(), nullptr,
                                                    E_CAL_OBJ_MOD_ALL, E_CAL_OPERATION_FLAG_NONE, nullptr, nullptr));
    }
    const std::uint64_t before = store.calls();
    const auto renamed = finish(store.saveEvents(events));
    // Three batches, each: the call that failed, the read, the replacements and the new ones.
    EXPECT_LE(store.calls() - before, 3u * 4u);
    ASSERT_EQ(renamed.size(), events.size());
    for (std::size_t at = 0; at < events.size(); ++at) EXPECT_EQ(renamed[at].id, saved[at].id) << at;
    std::vector<std::string> titles = summaries(registry, calendarId);
    std::sort(titles.begin(), titles.end());
    std::vector<std::string> expected;
    for (const auto& event : events) expected.push_back(event.title.value_or(""));
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(titles, expected);
    g_object_unref(other);
    g_object_unref(registry);
}

// The source registry's service ended while the store is in use: what the store holds is not
// gone for that, and once the service is back it reads as before.
TEST(EdsCalendarStore, ARegistryThatDiesForgetsNothing) {
    morvane::MainLoop loop(morvane::MainLoop::Clock::real);
    GLibMainLoop glib(loop);
    GError* error = nullptr;
    ESourceRegistry* registry = e_source_registry_new_sync(nullptr, &error);
    ASSERT_TRUE(registry) << (error ? error->message : "");
    const std::string calendarId = makeSource(registry, E_SOURCE_EXTENSION_CALENDAR, "Kept");
    g_object_unref(registry);
    EdsCalendarStore store(testsupport::zone("UTC"));
    ASSERT_TRUE(finish(store.requestFullAccess(CalendarStore::Entity::events)).granted);
    CalendarStore::Event event;
    event.calendarId = calendarId;
    event.title = "Essay";
    event.start = 1'800'000'000;
    event.end = 1'800'001'800;
    const auto saved = finish(store.saveEvent(event));
    ASSERT_TRUE(saved.id) << saved.error.value_or("");

    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    ASSERT_TRUE(bus);
    stopService(bus, "org.gnome.evolution.dataserver.Sources5");
    ASSERT_TRUE(testsupport::iterateUntil(
        [&] { return namesOnBus(bus, "org.gnome.evolution.dataserver.Sources5").empty(); }, testsupport::kEventWait));
    const auto meanwhile = finish(store.event(*saved.id));
    EXPECT_TRUE(meanwhile.item || meanwhile.error);

    // Anything that asks for the registry starts it again.
    registry = e_source_registry_new_sync(nullptr, &error);
    ASSERT_TRUE(registry) << (error ? error->message : "");
    g_object_unref(registry);
    testsupport::iterateUntil([&] { return store.calendars(CalendarStore::Entity::events).size() >= 2; },
                              testsupport::kEventWait);
    const auto after = finish(store.event(*saved.id));
    ASSERT_TRUE(after.item) << after.error.value_or("");
    EXPECT_EQ(after.item->title, "Essay");
    g_object_unref(bus);
}

// The real program: its settings page lists the private calendar and task list, the due items
// its stub page posts reach the chosen calendar within the pass's delay, and a calendar factory
// that cannot be reached is the page's "appleError", after which nothing is made twice.
TEST(EdsCalendarStore, TheProgramsSettingsPageAndMirrorReachThePrivateCalendar) {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    GError* error = nullptr;
    ESourceRegistry* registry = e_source_registry_new_sync(nullptr, &error);
    ASSERT_TRUE(registry) << (error ? error->message : "");
    const std::string calendarId = makeSource(registry, E_SOURCE_EXTENSION_CALENDAR, "Study");
    const std::string listId = makeSource(registry, E_SOURCE_EXTENSION_TASK_LIST, "Coursework");
    const std::string examsId = makeSource(registry, E_SOURCE_EXTENSION_CALENDAR, "Exams");

    // The display's folders, where the private bus's calendar services keep theirs.
    testsupport::ProgramOnStub stub({.commands = true, .ownFolders = false});
    // The page keeps only the newest command: each waits until the page has run it. GLib's loop
    // runs meanwhile: this test's stand-in for the factory answers there.
    const auto command = [&](const std::string& body) {
        EXPECT_TRUE(stub.command(body, testsupport::loopMoment)) << body;
    };
    // The page's settings replies, in order, as the page told the server.
    const auto replies = [&] {
        std::vector<std::string> out;
        for (const auto& head : stub.server.heads()) {
            if (!head.starts_with("GET /log?settingsReply(")) continue;
            const std::string encoded = head.substr(9, head.find(' ', 9) - 9);
            char* text = g_uri_unescape_string(encoded.c_str(), nullptr);
            out.emplace_back(text ? text : "");
            g_free(text);
        }
        return out;
    };
    const auto settings = [&](const std::string& message, const std::string& show) {
        const std::size_t before = replies().size();
        command(R"("settings": )" + message + R"(, "show": )" + show);
        std::string reply;
        // GLib's loop runs meanwhile: this test's stand-in for the factory answers there.
        testsupport::iterateUntil(
            [&] {
                const auto all = replies();
                if (all.size() <= before) return false;
                reply = all.back();
                return true;
            },
            testsupport::kEventWait);
        EXPECT_FALSE(reply.empty()) << message;
        return reply;
    };

    const auto log = [&] { return testsupport::readFile(stub.output()); };
    stub.start();
    ASSERT_TRUE(testsupport::iterateUntil([&] { return stub.requests("/commands.json") > 0; }, testsupport::kEventWait))
        << log();

    const std::string calendar = R"({"id":")" + calendarId + R"(","title":"Study"})";
    const std::string list = R"({"id":")" + listId + R"(","title":"Coursework"})";
    std::string state = settings(R"({"op": "state"})", R"(["calendars", "reminderLists", "appleError"])");
    EXPECT_NE(state.find(calendar), std::string::npos) << state;
    EXPECT_NE(state.find(list), std::string::npos) << state;
    EXPECT_TRUE(state.ends_with(R"(, ""))")) << state;

    settings(R"({"op": "set", "key": "calendarId", "value": ")" + calendarId + R"("})", "[]");
    state = settings(R"({"op": "set", "key": "calendarSync", "value": true})", R"(["calendarSync", "appleError"])");
    EXPECT_EQ(state, R"(settingsReply(true, ""))");
    command(R"("update": {"account": "student", "items": [{"id": "a1", "title": "Essay", "dueDate": )"
            R"("2030-03-11T23:59:00", "classId": "c1"}]})");
    // Within the pass's 1.5 seconds on an idle machine, after the page has run its command.
    EXPECT_TRUE(testsupport::waitFor(
        [&] { return summariesOnceReachable(registry, calendarId) == std::vector<std::string>{"Essay"}; },
        testsupport::kEventWait, 200ms))
        << log();

    // Another calendar chosen: with no new snapshot, the next pass moves the event there.
    settings(R"({"op": "set", "key": "calendarId", "value": ")" + examsId + R"("})", "[]");
    EXPECT_TRUE(testsupport::waitFor(
        [&] { return summariesOnceReachable(registry, examsId) == std::vector<std::string>{"Essay"}; },
        testsupport::kEventWait, 200ms))
        << log();
    EXPECT_TRUE(
        testsupport::waitFor([&] { return summariesOnceReachable(registry, calendarId) == std::vector<std::string>{}; },
                             testsupport::kEventWait, 200ms));

    // The stub page lists the calls it made and their replies: the calendars among them.
    const auto window = testsupport::findWindow("Talvor Planner");
    ASSERT_TRUE(window);
    EXPECT_TRUE(testsupport::waitUntilDrawn(*window, testsupport::kEventWait));
    EXPECT_TRUE(testsupport::saveScreenshot(*window, "calendar-settings-state"));

    // The factory gone, its name passed on to a connection that answers no call, queued for it
    // beforehand so that nothing starts the factory again: the next pass fails, and says why.
    gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    GDBusConnection* squatter =
        g_dbus_connection_new_for_address_sync(address,
                                               GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                                    G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                                               nullptr, nullptr, nullptr);
    g_free(address);
    ASSERT_TRUE(squatter);
    GVariant* queued = g_dbus_connection_call_sync(
        squatter, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
        g_variant_new("(su)", "org.gnome.evolution.dataserver.Calendar8", 0u), G_VARIANT_TYPE("(u)"),
        G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
    ASSERT_TRUE(queued);
    g_variant_unref(queued);
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    ASSERT_TRUE(bus);
    stopService(bus, "org.gnome.evolution.dataserver.Calendar8");
    g_object_unref(bus);
    command(R"("update": {"account": "student", "items": [{"id": "a1", "title": "Essay", "dueDate": )"
            R"("2030-03-11T23:59:00", "classId": "c1"}, {"id": "a2", "title": "Lab", "dueDate": )"
            R"("2030-03-12T10:00:00", "classId": "c1"}]})");
    std::string appleError;
    EXPECT_TRUE(testsupport::waitFor(
        [&] {
            appleError = settings(R"({"op": "state"})", R"(["appleError"])");
            return appleError != R"(settingsReply(""))";
        },
        testsupport::kEventWait, 500ms))
        << log();
    std::printf("The page was told: %s\n", appleError.c_str());

    // The factory back: the pass after the next change writes what was missed, and nothing twice.
    g_dbus_connection_close_sync(squatter, nullptr, nullptr);
    g_object_unref(squatter);
    command(R"("update": {"account": "student", "items": [{"id": "a1", "title": "Essay", "dueDate": )"
            R"("2030-03-11T23:59:00", "classId": "c1"}, {"id": "a2", "title": "Lab", "dueDate": )"
            R"("2030-03-12T10:00:00", "classId": "c1"}, {"id": "a3", "title": "Quiz", "dueDate": )"
            R"("2030-03-13T10:00:00", "classId": "c1"}]})");
    EXPECT_TRUE(testsupport::waitFor(
        [&] {
            return summariesOnceReachable(registry, examsId) == std::vector<std::string>{"Essay", "Lab", "Quiz"};
        },
        testsupport::kEventWait, 300ms))
        << log();
    EXPECT_EQ(summaries(registry, examsId), (std::vector<std::string>{"Essay", "Lab", "Quiz"}));

    EXPECT_EQ(stub.quit(), 0) << log();
    g_object_unref(registry);
}

}  // namespace
}  // namespace talvor
