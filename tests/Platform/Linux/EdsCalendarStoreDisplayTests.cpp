// The calendar mirror over evolution-data-server, started on the private session bus with
// private XDG folders (scripts/with-display): a local calendar and task list made here.

#include "Platform/Linux/EdsCalendarStore.h"

#include <gtest/gtest.h>

#include <libecal/libecal.h>
#include <libedataserver/libedataserver.h>

#include <chrono>
#include <string>
#include <vector>

#include "App/Features/Mirrors/AppleSync.h"
#include "Morvane/Runtime/MainLoop.h"
#include "Platform/Linux/GLibMainLoop.h"
#include "tests/support/CallLog.h"
#include "tests/support/FakeShell.h"
#include "tests/support/GLibLoop.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/WidgetFeeds.h"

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

ECalClient* connect(ESourceRegistry* registry, const std::string& uid, ECalClientSourceType type) {
    ESource* source = e_source_registry_ref_source(registry, uid.c_str());
    GError* error = nullptr;
    EClient* client = e_cal_client_connect_sync(source, type, 5, nullptr, &error);
    g_object_unref(source);
    EXPECT_TRUE(client) << (error ? error->message : "");
    return E_CAL_CLIENT(client);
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
    testsupport::iterateUntil([&] { return asked; }, 20s);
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
        sync.update(snapshot);
        const auto before = AppleSync::Links::load(support.path(), "student");
        bool saved = false;
        testsupport::iterateUntil(
            [&] {
                saved = std::filesystem::exists(AppleSync::Links::url(support.path(), "student")) &&
                        AppleSync::Links::load(support.path(), "student") == sync.links() && !(sync.links() == before);
                return saved;
            },
            8s);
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

    // The student ticks the reminder off in a task app: the page completes the item, once.
    reminders = bySummary(tasks);
    ASSERT_EQ(reminders.size(), 1u);
    ICalComponent* ticked = reminders.begin()->second;
    i_cal_component_set_status(ticked, I_CAL_STATUS_COMPLETED);
    ASSERT_TRUE(
        e_cal_client_modify_object_sync(tasks, ticked, E_CAL_OBJ_MOD_ALL, E_CAL_OPERATION_FLAG_NONE, nullptr, nullptr));
    g_object_unref(ticked);
    testsupport::iterateUntil([&] { return !page.empty(); }, 8s);
    testsupport::iterateUntil([] { return false; }, 500ms);
    EXPECT_EQ(page, std::vector<std::string>{R"(setCompleted("i1", true))"});

    // Both mirrors off: what the mirror made goes, the student's event stays.
    defaults.values["calendarSync"] = false;
    defaults.values["remindersSync"] = false;
    pass(planner({{"i1", "Lab report", "2025-03-10T15:00:00", "c"}}));
    made = bySummary(events);
    EXPECT_EQ(made.size(), 1u);
    EXPECT_TRUE(made.contains("Dentist"));
    for (auto& [title, component] : made) g_object_unref(component);
    reminders = bySummary(tasks);
    EXPECT_TRUE(reminders.empty());

    g_object_unref(events);
    g_object_unref(tasks);
    g_object_unref(registry);
}

}  // namespace
}  // namespace talvor
