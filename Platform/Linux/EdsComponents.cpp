/*
 * Turns iCalendar components into the store's events and reminders, and writes such values back
 * into a component in place. Reading gathers the id, texts and times into a new value; writing
 * first strips the properties it is about to set, so no stale or second copy survives, and leaves
 * the others alone. The local zone passed in gives meaning to dates and to times that carry no
 * zone. Timed events are written in UTC, while a reminder's due time is written with no zone.
 */
#include "Platform/Linux/EdsComponents.h"

#include <libecal/libecal.h>

#include <cmath>

#include "Platform/LocalDays.h"

namespace talvor::EdsComponents {

namespace {

// Owns one reference to a time and drops it at the end of the scope; null is allowed. Copying is
// barred because two handles would each release the same reference.
struct TimeHandle {
    explicit TimeHandle(ICalTime* time) : time(time) {}
    ~TimeHandle() {
        if (time) g_object_unref(time);
    }
    TimeHandle(const TimeHandle&) = delete;
    TimeHandle& operator=(const TimeHandle&) = delete;
    ICalTime* time;
};

double startOfDate(int year, int month, int day, const icu::TimeZone& zone) {
    return LocalDays::onDate({year, month, day}, 0, 0, zone);
}

// Drops the seconds, and always fills in hour and minute, so the result counts as a timed due and
// not as a day.
CalendarStore::DueComponents wallFields(double seconds, const icu::TimeZone& zone) {
    const LocalDays::WallTime wall = LocalDays::wallTime(seconds, zone);
    return {wall.date.year, wall.date.month, wall.date.day, wall.hour, wall.minute};
}

// Seconds since 1970 of a date-time: UTC, in its own zone, or floating in the local zone.
double secondsOf(ICalTime* time, const icu::TimeZone& zone) {
    if (i_cal_time_is_utc(time)) return double(i_cal_time_as_timet(time));
    if (ICalTimezone* own = i_cal_time_get_timezone(time)) return double(i_cal_time_as_timet_with_zone(time, own));
    // The local conversion takes only hours and minutes, so the seconds are added after it:
    // 09:30:15 is the instant of 09:30 plus 15.
    return LocalDays::onDate({i_cal_time_get_year(time), i_cal_time_get_month(time), i_cal_time_get_day(time)},
                             i_cal_time_get_hour(time), i_cal_time_get_minute(time), zone) +
           i_cal_time_get_second(time);
}

// Rounds to the nearest second, where a plain cast would cut off: 99.9999 becomes 100, not 99. The
// caller owns the result.
ICalTime* utcTime(double seconds) {
    return i_cal_time_new_from_timet_with_zone(time_t(std::llround(seconds)), FALSE, i_cal_timezone_get_utc_timezone());
}

// The date flag is what makes this a day and not midnight; applyReminder clears it again to add a
// time. The caller owns the result.
ICalTime* dateOf(int year, int month, int day) {
    ICalTime* time = i_cal_time_new_null_time();
    i_cal_time_set_date(time, year, month, day);
    i_cal_time_set_is_date(time, TRUE);
    return time;
}

// Keeps a missing text (none) apart from one that is present but empty.
std::optional<std::string> textOf(const char* text) {
    return text ? std::optional<std::string>(text) : std::nullopt;
}

// What events and reminders alike take from a component: the id, the source, the texts.
template <class Item>
Item itemOf(ICalComponent* component, const std::string& sourceUid) {
    Item item;
    // A source "work" and a component "a1" give "work/a1".
    item.id = sourceUid + "/" + i_cal_component_get_uid(component);
    item.calendarId = sourceUid;
    item.title = textOf(i_cal_component_get_summary(component));
    item.notes = textOf(i_cal_component_get_description(component));
    return item;
}

// Seconds since 1970 of a date-time, or of a date's local midnight; none for no time.
std::optional<double> instantOf(ICalTime* time, const icu::TimeZone& zone) {
    // A missing time may come as a null pointer or as a null time object; both give none, since 0
    // is a real instant.
    if (!time || i_cal_time_is_null_time(time)) return std::nullopt;
    if (!i_cal_time_is_date(time)) return secondsOf(time, zone);
    return startOfDate(i_cal_time_get_year(time), i_cal_time_get_month(time), i_cal_time_get_day(time), zone);
}

// Either sign is enough: the status, or a completion time without that status.
bool completed(ICalComponent* component) {
    if (i_cal_component_get_status(component) == I_CAL_STATUS_COMPLETED) return true;
    ICalProperty* done = i_cal_component_get_first_property(component, I_CAL_COMPLETED_PROPERTY);
    if (!done) return false;
    g_object_unref(done);
    return true;
}

void removeAll(ICalComponent* component, ICalPropertyKind kind) {
    // Asks for the first property anew each round, because the one just found has been taken out;
    // the loop ends when none of the kind is left.
    while (ICalProperty* property = i_cal_component_get_first_property(component, kind)) {
        i_cal_component_remove_property(component, property);
        g_object_unref(property);
    }
}

// No text leaves the property out, while an empty text still writes one. Any kind but the summary
// is written as the description, so pass only those two.
void setText(ICalComponent* component, ICalPropertyKind kind, const std::optional<std::string>& text) {
    removeAll(component, kind);
    if (!text) return;
    if (kind == I_CAL_SUMMARY_PROPERTY)
        i_cal_component_set_summary(component, text->c_str());
    else
        i_cal_component_set_description(component, text->c_str());
}

}  // namespace

CalendarStore::Event eventOf(ICalComponent* component, const std::string& sourceUid, const icu::TimeZone& zone) {
    auto event = itemOf<CalendarStore::Event>(component, sourceUid);
    const TimeHandle start(i_cal_component_get_dtstart(component)), end(i_cal_component_get_dtend(component));
    // The start alone decides whether the event is all-day. The end stays as iCalendar has it, so
    // an all-day event on 5 May ends at local midnight of 6 May.
    if (start.time && !i_cal_time_is_null_time(start.time)) event.allDay = i_cal_time_is_date(start.time);
    event.start = instantOf(start.time, zone);
    event.end = instantOf(end.time, zone);
    return event;
}

CalendarStore::Reminder reminderOf(ICalComponent* component, const std::string& sourceUid, const icu::TimeZone& zone) {
    auto reminder = itemOf<CalendarStore::Reminder>(component, sourceUid);
    reminder.completed = completed(component);
    const TimeHandle due(i_cal_component_get_due(component));
    if (due.time && !i_cal_time_is_null_time(due.time)) {
        // A date leaves hour and minute empty. A time with a zone is moved to the local one: 15:00
        // UTC reads as 17:00 where the clock is two hours ahead. A time without a zone is taken as
        // it stands.
        if (i_cal_time_is_date(due.time))
            reminder.due = CalendarStore::DueComponents{i_cal_time_get_year(due.time), i_cal_time_get_month(due.time),
                                                        i_cal_time_get_day(due.time), std::nullopt, std::nullopt};
        else if (i_cal_time_is_utc(due.time) || i_cal_time_get_timezone(due.time))
            reminder.due = wallFields(secondsOf(due.time, zone), zone);
        else
            reminder.due = CalendarStore::DueComponents{i_cal_time_get_year(due.time), i_cal_time_get_month(due.time),
                                                        i_cal_time_get_day(due.time), i_cal_time_get_hour(due.time),
                                                        i_cal_time_get_minute(due.time)};
    }
    return reminder;
}

// The event's fields written over the component's; what else the component holds stays.
void applyEvent(ICalComponent* component, const CalendarStore::Event& event, const icu::TimeZone& zone) {
    setText(component, I_CAL_SUMMARY_PROPERTY, event.title);
    setText(component, I_CAL_DESCRIPTION_PROPERTY, event.notes);
    removeAll(component, I_CAL_DTSTART_PROPERTY);
    removeAll(component, I_CAL_DTEND_PROPERTY);
    // iCalendar forbids a duration beside an end, so an old one must go before the end is set.
    removeAll(component, I_CAL_DURATION_PROPERTY);
    // Without a start the component is left with no start, end or duration.
    if (!event.start) return;
    if (event.allDay) {
        // A day's event ends, in iCalendar, on the next date.
        const LocalDays::Date day = LocalDays::date(*event.start, zone);
        const TimeHandle start(dateOf(day.year, day.month, day.day));
        // Steps by calendar day, not by 24 hours, so days of 23 or 25 hours still give the next
        // date. The event's own end is not used here.
        const LocalDays::Date next = LocalDays::date(LocalDays::startOfDayAfter(*event.start, 1, zone), zone);
        const TimeHandle end(dateOf(next.year, next.month, next.day));
        i_cal_component_set_dtstart(component, start.time);
        i_cal_component_set_dtend(component, end.time);
    } else {
        // An event without an end gets its start as the end, and so has no length.
        const TimeHandle start(utcTime(*event.start)), end(utcTime(event.end.value_or(*event.start)));
        i_cal_component_set_dtstart(component, start.time);
        i_cal_component_set_dtend(component, end.time);
    }
}

// Needs no zone, as the due fields are written just as they are.
void applyReminder(ICalComponent* component, const CalendarStore::Reminder& reminder) {
    setText(component, I_CAL_SUMMARY_PROPERTY, reminder.title);
    setText(component, I_CAL_DESCRIPTION_PROPERTY, reminder.notes);
    removeAll(component, I_CAL_DUE_PROPERTY);
    if (const auto& due = reminder.due) {
        // Year, month and day only, or a wall time of no zone: the list shows it as it was meant.
        const TimeHandle time(dateOf(due->year, due->month, due->day));
        // Without an hour the due stays a date, and a minute on its own is ignored. An hour of 9
        // without a minute becomes 09:00:00.
        if (due->hour) {
            i_cal_time_set_is_date(time.time, FALSE);
            i_cal_time_set_time(time.time, *due->hour, due->minute.value_or(0), 0);
        }
        i_cal_component_set_due(component, time.time);
    }
    // All three go, as completed() trusts a completion time by itself: one left behind would make
    // a reopened reminder read as done.
    removeAll(component, I_CAL_COMPLETED_PROPERTY);
    removeAll(component, I_CAL_PERCENTCOMPLETE_PROPERTY);
    removeAll(component, I_CAL_STATUS_PROPERTY);
    i_cal_component_set_status(component, reminder.completed ? I_CAL_STATUS_COMPLETED : I_CAL_STATUS_NEEDSACTION);
    // The component takes over the new property, so it is not released here.
    i_cal_component_take_property(component, i_cal_property_new_percentcomplete(reminder.completed ? 100 : 0));
    if (reminder.completed) {
        // The completion time is the moment of this write, so saving a completed reminder again
        // stamps it anew.
        const TimeHandle now(utcTime(double(g_get_real_time()) / G_USEC_PER_SEC));
        i_cal_component_take_property(component, i_cal_property_new_completed(now.time));
    }
}

// A recurrence id marks one occurrence of a repeating series, which shares its UID with the
// series.
bool isInstance(ICalComponent* component) {
    ICalProperty* rid = i_cal_component_get_first_property(component, I_CAL_RECURRENCEID_PROPERTY);
    if (!rid) return false;
    g_object_unref(rid);
    return true;
}

}  // namespace talvor::EdsComponents
