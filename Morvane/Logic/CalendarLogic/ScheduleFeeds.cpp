/*
 * Turns the stored feed events into what one schedule day shows: timed events become period
 * blocks, all-day events become labels. Both paths read a record into a CalEvent and ask the
 * recurrence code about repeats, but an all-day event without a rule is tested here against its
 * span of dates. Titles are linked to classes by a normalized form of both names, and that same
 * form picks a fallback colour when no class supplies one.
 */
#include "Morvane/Logic/CalendarLogic/ScheduleFeeds.h"

#include <cmath>
#include <cstdint>

#include "Morvane/JSON/ASCII.h"
#include "Morvane/JSON/JSStableSort.h"
#include "Morvane/JSON/Text.h"
#include "Morvane/Logic/CalendarLogic/FeedRecurrence.h"
#include "Morvane/Model/RecordReading.h"

namespace morvane::CalendarLogic {
namespace {

constexpr double kDayMinutes = 1440;
// Class names this short ("PE") would match too many titles.
constexpr std::size_t kShortestName = 3;

// Two missing dates are not the same day, unlike with a plain comparison of the optionals.
bool sameDay(const std::optional<JSDate::Fields>& a, const std::optional<JSDate::Fields>& b) {
    return a && b && a->year == b->year && a->month == b->month && a->day == b->day;
}

// Local midnight of the calendar date of t; NaN without fields.
double midnightOf(double t, const JSDate& dates) {
    const auto f = dates.fields(t);
    return f ? dates.local(f->year, f->month, f->day, 0, 0, 0, 0) : std::nan("");
}

// day0 must be a local midnight, as it is compared with midnights. With a rule, the rule alone
// decides and the event's end is not looked at. Without one, an event from 3 May to 5 May covers
// the 3rd and the 4th.
bool allDayOccurs(const CalEvent& event, double day0, const JSDate& dates) {
    if (event.rrule) return eventOccursOn(event, day0, dates);
    const double sd = midnightOf(event.start, dates);
    if (std::isnan(sd) || day0 < sd) return false;
    const double ed = midnightOf(event.end, dates);
    // The end date is exclusive, as all-day events are written.
    if (!std::isnan(ed) && ed > day0) return true;
    // Reached when the end is unreadable or not after this day; an event whose end equals its
    // start still shows on its first day.
    return sameDay(dates.fields(event.start), dates.fields(day0));
}

}  // namespace

// Keeps ASCII letters and digits and turns each run of other characters between them into one
// space: " AP-Bio (2) " gives "ap bio 2". Accented letters separate too, so "Café 2" gives "caf
// 2".
std::string schNorm(JS::Operand value) {
    const std::string lowered = text::toLower(JS::truthy(value) ? JS::toString(value) : std::string());
    std::string out;
    bool gap = false;
    for (std::size_t position = 0; position < lowered.size();) {
        const char32_t c = text::nextScalar(lowered, position);
        if (ascii::isLower(int(c)) || ascii::isDigit(int(c))) {
            // The space is written only once another kept character follows, so the result has
            // none at either end.
            if (gap && !out.empty()) out += ' ';
            gap = false;
            out += static_cast<char>(c);
        } else {
            gap = true;
        }
    }
    return out;
}

std::optional<JSONObject> scheduleClassFor(JS::Operand title, const PlannerData& data) {
    const std::string t = schNorm(title);
    if (t.empty()) return std::nullopt;
    // The added spaces make the search match whole words: "art" is found in "art history" but not
    // in "party".
    const std::string padded = " " + t + " ";
    const JSONValue* best = nullptr;
    std::size_t bestLength = 0;
    for (const JSONValue& c : record::elements(data["classes"])) {
        const std::string n = schNorm(c["name"]);  // ASCII: one unit per byte
        if (n.size() < kShortestName) continue;
        if (padded.find(" " + n + " ") == std::string::npos && t != n) continue;
        // The longest matching name wins, so "AP Bio" beats "Bio" for "AP Bio Lab"; on equal
        // lengths the earlier class stays.
        if (!best || n.size() > bestLength) {
            best = &c;
            bestLength = n.size();
        }
    }
    if (!best) return std::nullopt;
    return *best->objectValue();
}

std::string scheduleColorFor(JS::Operand title, const PlannerData& data) {
    if (const auto c = scheduleClassFor(title, data); c && JS::truthy((*c)["color"]))
        return JS::toString((*c)["color"]);
    std::uint32_t h = 0;
    // Unsigned arithmetic wraps on overflow, so a title gives the same colour each time: "ab"
    // gives 97 * 31 + 98 = 3105. An empty title leaves 0, the first palette entry.
    for (const char unit : schNorm(title)) h = h * 31 + static_cast<unsigned char>(unit);
    return std::string(palette[h % palette.size()]);
}

std::vector<Block> schedulePeriodsFor(double day, const PlannerData& data, const JSDate& dates) {
    std::vector<Block> blocks;
    for (const JSONValue& record : record::elements(data["calEvents"])) {
        if (JS::truthy(record["allDay"])) continue;
        const CalEvent event(record, dates);
        if (!eventOccursOn(event, day, dates)) continue;
        double dur = JS::round((event.end - event.start) / 60000);
        // A negative length becomes zero, and the s >= e test below then drops the event.
        if (dur < 0) dur = 0;
        // The time of day is read from the event's first start, not from the day asked for, so a
        // repeat keeps its local clock time when the clocks change.
        const auto f = dates.fields(event.start);
        if (!f) continue;
        const double s = double(f->hour * 60 + f->minute);
        // Cut at midnight: 90 minutes from 23:30 run from 1410 to 1440, and the rest is not
        // carried to the next day. A NaN end passes the next test, as comparisons with NaN are
        // false, so that block is kept.
        const double e = std::isnan(s + dur) ? s + dur : std::min(s + dur, kDayMinutes);
        if (s >= e) continue;
        const auto title = record["title"];
        const auto cls = scheduleClassFor(title, data);
        Block block;
        block.kind = Block::Kind::period;
        block.s = s;
        block.e = e;
        block.title = JS::truthy(title) ? JS::toString(title) : "Busy";
        // Uses the raw title, so the "Busy" shown for an untitled event plays no part in the class
        // match or the colour.
        block.color = scheduleColorFor(title, data);
        if (cls) {
            block.classId = JS::toString((*cls)["id"]);
            block.classRef = (*cls)["id"].value_or(JSONValue());
        }
        if (const auto feedId = record["feedId"]) block.feedId = *feedId;
        blocks.push_back(std::move(block));
    }
    return blocks;
}

std::vector<std::string> scheduleDayLabelsFor(double day, const PlannerData& data, const JSDate& dates) {
    struct Label {
        std::string text;
        double span;
    };
    // allDayOccurs needs the midnight, not the time of day that the caller's day may carry.
    const double day0 = dates.startOfDay(day);
    std::vector<Label> labels;
    for (const JSONValue& record : record::elements(data["calEvents"])) {
        if (!record.isObject() || !JS::truthy(record["allDay"])) continue;
        const CalEvent event(record, dates);
        if (!allDayOccurs(event, day0, dates)) continue;
        const auto title = record["title"];
        if (const auto text = record::text(title)) {
            // Of several events with the same title the first in document order is kept, along
            // with its span. Untitled ones are not merged, so "Event" can appear more than once.
            const bool seen = std::ranges::any_of(labels, [&](const Label& l) { return l.text == *text; });
            if (seen) continue;
        }
        labels.push_back({JS::truthy(title) ? JS::toString(title) : "Event", event.end - event.start});
    }
    // Shortest first, so a one-day holiday stands before a term-long entry; equal spans keep
    // document order.
    labels = jsStableSorted(labels, [](const Label& a, const Label& b) { return a.span - b.span; });
    std::vector<std::string> out;
    for (Label& label : labels) out.push_back(std::move(label.text));
    return out;
}

// None when the id is not found or the entry found is not an object.
std::optional<JSONObject> feed(JS::Operand id, const PlannerData& data) {
    const JSONValue* found = record::firstWithId(record::elements(data["calFeeds"]), id);
    if (!found || !found->isObject()) return std::nullopt;
    return *found->objectValue();
}

}  // namespace morvane::CalendarLogic
