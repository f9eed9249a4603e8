#pragma once

#include <string>

#include <unicode/timezone.h>

#include "Platform/CalendarStore.h"

typedef struct _ICalComponent ICalComponent;

// The store's events and reminders as iCalendar components (a VEVENT, a VTODO) and back. A
// component is read in the given zone: a date as the wall midnight of its day there, a floating
// time as that wall time there; an event is written in UTC, a whole day's as dates that end on
// the next date, and a reminder's due time as the wall time it was meant at, of no zone.
// Writing over a component changes only the fields the store has and keeps everything else it
// holds (alarms, locations, categories).
namespace talvor::EdsComponents {

// The item of the component in the source `sourceUid`: its id is "sourceUid/uid".
[[nodiscard]] CalendarStore::Event eventOf(ICalComponent* component, const std::string& sourceUid,
                                           const icu::TimeZone& zone);
// Done when its status says so or it holds a completion time.
[[nodiscard]] CalendarStore::Reminder reminderOf(ICalComponent* component, const std::string& sourceUid,
                                                 const icu::TimeZone& zone);
void applyEvent(ICalComponent* component, const CalendarStore::Event& event, const icu::TimeZone& zone);
// One done holds its completion time, now; one not done none.
void applyReminder(ICalComponent* component, const CalendarStore::Reminder& reminder);
// A single occurrence of a repeating event, which the store leaves out.
[[nodiscard]] bool isInstance(ICalComponent* component);

}  // namespace talvor::EdsComponents
