#pragma once

#include <string_view>
#include <vector>

#include "Morvane/Logic/Dates/JSDate.h"
#include "Morvane/Logic/ICS/ICSEvent.h"

namespace morvane::ICS {

// The events of a feed, leniently: only the VEVENT properties the planner uses are read
// (DTSTART, DTEND, DURATION, SUMMARY, RRULE, EXDATE, STATUS, UID, RECURRENCE-ID); what cannot be
// read is skipped, and any bytes give a list, possibly empty. Lines are unfolded before the bytes
// are decoded, so a fold inside a multi-byte character leaves it whole. Components nested in an
// event (alarms) do not lend it their properties. An event without a start is dropped; one
// without an end lasts an hour, or a day when all-day. The time of every override (an event
// with RECURRENCE-ID) is excluded from the series of the same UID that can have an occurrence at
// that time (from all of them when none can); cancelled events are left out.
// Times without "Z" are local times of `dates`, whatever their TZID says.
[[nodiscard]] std::vector<Event> parse(std::string_view feed, const JSDate& dates);

// Whether the text holds "BEGIN:VCALENDAR" in any ASCII case.
[[nodiscard]] bool looksLikeCalendar(std::string_view text);

}  // namespace morvane::ICS
