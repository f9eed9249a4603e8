#include "Morvane/Logic/ICS/ICSParser.h"

#include <string>
#include <unordered_map>

#include "Morvane/JSON/Text.h"
#include "Morvane/Logic/Dates/GregorianDays.h"
#include "Morvane/Logic/Dates/JSTime.h"
#include "Morvane/Logic/ICS/ICSText.h"

namespace morvane::ICS {
namespace {

constexpr double kHourMillis = 3600000;

// The event being read, and how deep the lines are inside components nested in it.
struct OpenEvent {
    Event event;
    int nesting = 0;
};

void readProperty(Event& event, const LineUnits& line, const JSDate& dates) {
    const std::string& name = line.name;
    if (name == "DTSTART") {
        if (const auto value = parseDateUnits(trim(line.value), &line.params, dates)) {
            event.start = value->date;
            event.allDay = value->allDay;
        }
    } else if (name == "DTEND") {
        if (const auto value = parseDateUnits(trim(line.value), &line.params, dates)) event.end = value->date;
    } else if (name == "DURATION") {
        const auto millis = durationMillis(line.value);
        if (millis && *millis > 0 && event.start) event.end = JSTime::clip(*event.start + *millis);
    } else if (name == "SUMMARY") {
        event.title = unescapeUnits(line.value);
    } else if (name == "RRULE") {
        event.rrule = text::fromUTF16(line.value);
    } else if (name == "EXDATE") {
        for (const Slice piece : split(line.value, u',')) {
            if (const auto value = parseDateUnits(trim(piece), &line.params, dates)) event.exdates.push_back(value->date);
        }
    } else if (name == "STATUS") {
        if (containsASCIICaseInsensitive(line.value, "CANCELLED")) event.cancelled = true;
    } else if (name == "UID") {
        event.uid = text::fromUTF16(line.value);
    } else if (name == "RECURRENCE-ID") {
        if (const auto value = parseDateUnits(trim(line.value), &line.params, dates)) event.recurrenceId = value->date;
    }
}

void close(Event event, std::vector<Event>& events) {
    if (!event.start) return;
    if (!event.end)
        event.end = JSTime::clip(*event.start + (event.allDay == true ? gregorian::kMsPerDayDouble : kHourMillis));
    events.push_back(std::move(event));
}

// Each override's time joins the exclusions of the series that share its UID, overrides in
// feed order, through an index so that a series with thousands of overrides stays linear.
void excludeOverrides(std::vector<Event>& events) {
    std::unordered_map<std::string, std::vector<std::size_t>, text::Hash, text::Equal> series;
    for (std::size_t i = 0; i < events.size(); ++i) {
        if (!events[i].recurrenceId && events[i].uid) series[*events[i].uid].push_back(i);
    }
    if (series.empty()) return;
    for (const Event& event : events) {
        if (!event.recurrenceId || !event.uid || event.uid->empty()) continue;
        const auto found = series.find(*event.uid);
        if (found == series.end()) continue;
        for (const std::size_t i : found->second) events[i].exdates.push_back(*event.recurrenceId);
    }
}

}  // namespace

std::vector<Event> parse(std::string_view feed, const JSDate& dates) {
    const Units units = text::toUTF16(text::decodeUTF8(unfoldBytes(feed)));
    std::vector<Event> events;
    std::optional<OpenEvent> open;
    for (const Slice raw : split(units, u'\n')) {
        const Slice line = trim(raw);
        if (line.empty()) continue;
        if (line == u"BEGIN:VEVENT") {
            open.emplace();
            continue;
        }
        if (line == u"END:VEVENT") {
            if (open) close(std::move(open->event), events);
            open.reset();
            continue;
        }
        if (!open) continue;
        const auto parsed = parseLineUnits(line);
        if (!parsed) continue;
        if (parsed->name == "BEGIN") {
            ++open->nesting;
        } else if (parsed->name == "END") {
            if (open->nesting > 0) --open->nesting;
        } else if (open->nesting == 0) {
            readProperty(open->event, *parsed, dates);
        }
    }
    excludeOverrides(events);
    std::erase_if(events, [](const Event& event) { return event.cancelled; });
    return events;
}

bool looksLikeCalendar(std::string_view text) {
    return containsASCIICaseInsensitive(text::toUTF16(text::decodeUTF8(text)), "BEGIN:VCALENDAR");
}

}  // namespace morvane::ICS
