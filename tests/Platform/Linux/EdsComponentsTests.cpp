#include "Platform/Linux/EdsComponents.h"

#include <gtest/gtest.h>

#include <libecal/libecal.h>

#include <memory>
#include <optional>
#include <string>

#include "tests/support/fixtures/WidgetFeeds.h"

namespace talvor {
namespace {

using DueComponents = CalendarStore::DueComponents;
using Event = CalendarStore::Event;
using Reminder = CalendarStore::Reminder;

struct ComponentHandle {
    explicit ComponentHandle(ICalComponent* component) : get(component) {}
    ~ComponentHandle() {
        if (get) g_object_unref(get);
    }
    ComponentHandle(const ComponentHandle&) = delete;
    ComponentHandle& operator=(const ComponentHandle&) = delete;
    ICalComponent* get;
};

// The component of iCalendar lines, with its UID "u" added first.
ComponentHandle parse(const char* kind, const std::string& lines) {
    return ComponentHandle(i_cal_component_new_from_string(
        (std::string("BEGIN:") + kind + "\r\nUID:u\r\n" + lines + "END:" + kind + "\r\n").c_str()));
}

// The component's property of `kind` as iCalendar text, none when it has none.
std::optional<std::string> property(ICalComponent* component, ICalPropertyKind kind) {
    ICalProperty* found = i_cal_component_get_first_property(component, kind);
    if (!found) return std::nullopt;
    gchar* text = i_cal_property_as_ical_string(found);
    std::string out = text;
    g_free(text);
    g_object_unref(found);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

// Times in UTC, in no zone (the wall time in the store's zone), and dates (that day's wall
// midnight there), as a calendar program writes them.
TEST(EdsComponents, EventsAreReadInTheStoresZone) {
    const auto zone = testsupport::zone("America/New_York");
    const icu::TimeZone& z = *zone;
    const struct Case {
        const char* lines;
        std::optional<std::string> title, notes;
        bool allDay;
        std::optional<double> start, end;
    } cases[] = {
        {"SUMMARY:Lab\r\nDESCRIPTION:Chemistry\r\nDTSTART:20250310T140000Z\r\nDTEND:20250310T150000Z\r\n", "Lab",
         "Chemistry", false, testsupport::wall(z, 2025, 3, 10, 10), testsupport::wall(z, 2025, 3, 10, 11)},
        {"SUMMARY:Floating\r\nDTSTART:20250310T090000\r\nDTEND:20250310T093000\r\n", "Floating", std::nullopt, false,
         testsupport::wall(z, 2025, 3, 10, 9), testsupport::wall(z, 2025, 3, 10, 9, 30)},
        // The day the clocks go forward lasts 23 hours.
        {"SUMMARY:Day\r\nDTSTART;VALUE=DATE:20250309\r\nDTEND;VALUE=DATE:20250310\r\n", "Day", std::nullopt, true,
         testsupport::wall(z, 2025, 3, 9), testsupport::wall(z, 2025, 3, 10)},
        // No end: iCalendar's event of a time ends as it starts.
        {"DTSTART:20250310T140000Z\r\n", std::nullopt, std::nullopt, false, testsupport::wall(z, 2025, 3, 10, 10),
         testsupport::wall(z, 2025, 3, 10, 10)},
        {"SUMMARY:Undated\r\n", "Undated", std::nullopt, false, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        const ComponentHandle component = parse("VEVENT", c.lines);
        ASSERT_TRUE(component.get);
        const Event event = EdsComponents::eventOf(component.get, "cal", z);
        EXPECT_EQ(event.id, "cal/u");
        EXPECT_EQ(event.calendarId, "cal");
        EXPECT_EQ(event.title, c.title);
        EXPECT_EQ(event.notes, c.notes);
        EXPECT_EQ(event.allDay, c.allDay);
        EXPECT_EQ(event.start, c.start);
        EXPECT_EQ(event.end, c.end);
    }
}

// A due date is a day; a due time in UTC is the wall time in the store's zone; one of no zone
// is the wall time it was written as. Done is a status or a completion time.
TEST(EdsComponents, RemindersAreReadAsTheirListShowsThem) {
    const auto zone = testsupport::zone("America/New_York");
    const struct Case {
        const char* lines;
        std::optional<DueComponents> due;
        bool completed;
    } cases[] = {
        {"DUE;VALUE=DATE:20250311\r\n", DueComponents{2025, 3, 11, std::nullopt, std::nullopt}, false},
        {"DUE:20250311T150000Z\r\n", DueComponents{2025, 3, 11, 11, 0}, false},
        {"DUE:20250101T030000Z\r\n", DueComponents{2024, 12, 31, 22, 0}, false},
        {"DUE:20250311T150000\r\n", DueComponents{2025, 3, 11, 15, 0}, false},
        {"STATUS:COMPLETED\r\n", std::nullopt, true},
        {"COMPLETED:20250311T150000Z\r\n", std::nullopt, true},
        {"STATUS:NEEDS-ACTION\r\nPERCENT-COMPLETE:0\r\n", std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        const ComponentHandle component = parse("VTODO", std::string("SUMMARY:Essay\r\n") + c.lines);
        ASSERT_TRUE(component.get);
        const Reminder reminder = EdsComponents::reminderOf(component.get, "list", *zone);
        EXPECT_EQ(reminder.id, "list/u");
        EXPECT_EQ(reminder.title, "Essay");
        EXPECT_EQ(reminder.due, c.due);
        EXPECT_EQ(reminder.completed, c.completed);
    }
}

// What is written reads back the same; a day's event ends on the next date (across a month's
// and a year's end, and on the day the clocks change); what else the component held stays.
TEST(EdsComponents, EventsWrittenOverAComponentReadBackTheSame) {
    const auto zone = testsupport::zone("America/New_York");
    const icu::TimeZone& z = *zone;
    const struct Case {
        bool allDay;
        double start, end;
        const char* dtend;
    } cases[] = {
        {false, testsupport::wall(z, 2025, 3, 10, 14, 30), testsupport::wall(z, 2025, 3, 10, 15),
         "DTEND:20250310T190000Z"},
        {true, testsupport::wall(z, 2025, 3, 9), testsupport::wall(z, 2025, 3, 10), "DTEND;VALUE=DATE:20250310"},
        {true, testsupport::wall(z, 2025, 11, 2), testsupport::wall(z, 2025, 11, 3), "DTEND;VALUE=DATE:20251103"},
        {true, testsupport::wall(z, 2025, 12, 31), testsupport::wall(z, 2026, 1, 1), "DTEND;VALUE=DATE:20260101"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dtend);
        const ComponentHandle component =
            parse("VEVENT", "SUMMARY:Old\r\nLOCATION:Room 4\r\nDTSTART:20200101T000000Z\r\nDURATION:PT1H\r\n");
        ASSERT_TRUE(component.get);
        Event event;
        event.id = "cal/u";
        event.calendarId = "cal";
        event.title = "Lab; report, \\ draft";
        event.notes = "Chemistry \u00B7 Talvor Planner";
        event.allDay = c.allDay;
        event.start = c.start;
        event.end = c.end;
        EdsComponents::applyEvent(component.get, event, z);
        EXPECT_EQ(EdsComponents::eventOf(component.get, "cal", z), event);
        EXPECT_EQ(property(component.get, I_CAL_DTEND_PROPERTY), c.dtend);
        EXPECT_FALSE(property(component.get, I_CAL_DURATION_PROPERTY));
        EXPECT_EQ(property(component.get, I_CAL_LOCATION_PROPERTY), "LOCATION:Room 4");
    }
}

// A due time is written as the wall time it was meant at, of no zone; done holds a completion
// time, and undone again holds none.
TEST(EdsComponents, RemindersWrittenOverAComponentReadBackTheSame) {
    const auto zone = testsupport::zone("Asia/Tokyo");
    const ComponentHandle component = parse("VTODO", "SUMMARY:Old\r\nCATEGORIES:School\r\nDUE:20200101T000000Z\r\n");
    ASSERT_TRUE(component.get);
    Reminder reminder;
    reminder.id = "list/u";
    reminder.calendarId = "list";
    reminder.title = "Essay";
    reminder.notes = "Talvor Planner";
    for (const auto& due :
         {std::optional<DueComponents>({2025, 3, 11, 15, 5}),
          std::optional<DueComponents>({2025, 3, 11, std::nullopt, std::nullopt}), std::optional<DueComponents>()}) {
        reminder.due = due;
        for (const bool completed : {true, false}) {
            SCOPED_TRACE(testing::Message() << (due ? due->day : 0) << (completed ? " done" : " not done"));
            reminder.completed = completed;
            EdsComponents::applyReminder(component.get, reminder);
            EXPECT_EQ(EdsComponents::reminderOf(component.get, "list", *zone), reminder);
            EXPECT_EQ(property(component.get, I_CAL_COMPLETED_PROPERTY).has_value(), completed);
            EXPECT_EQ(property(component.get, I_CAL_PERCENTCOMPLETE_PROPERTY),
                      completed ? "PERCENT-COMPLETE:100" : "PERCENT-COMPLETE:0");
            EXPECT_EQ(property(component.get, I_CAL_CATEGORIES_PROPERTY), "CATEGORIES:School");
        }
    }
    reminder.due = DueComponents{2025, 3, 11, 15, 5};
    EdsComponents::applyReminder(component.get, reminder);
    EXPECT_EQ(property(component.get, I_CAL_DUE_PROPERTY), "DUE:20250311T150500");
}

TEST(EdsComponents, AnOccurrenceOfARepeatingEventIsAnInstance) {
    const ComponentHandle occurrence =
        parse("VEVENT", "RECURRENCE-ID:20250310T140000Z\r\nDTSTART:20250310T150000Z\r\n");
    const ComponentHandle series = parse("VEVENT", "RRULE:FREQ=WEEKLY\r\nDTSTART:20250303T140000Z\r\n");
    EXPECT_TRUE(EdsComponents::isInstance(occurrence.get));
    EXPECT_FALSE(EdsComponents::isInstance(series.get));
}

}  // namespace
}  // namespace talvor
