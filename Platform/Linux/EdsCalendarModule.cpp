// The calendar module: evolution-data-server's store, made by the program that loads it.

#include "Platform/Linux/EdsCalendarStore.h"
#include "Platform/Linux/LoadedCalendarStore.h"

extern "C" __attribute__((visibility("default"))) talvor::CalendarStore* talvor_calendar_store_new(
    const std::shared_ptr<const icu::TimeZone>* zone) {
    return new talvor::EdsCalendarStore(*zone);
}
