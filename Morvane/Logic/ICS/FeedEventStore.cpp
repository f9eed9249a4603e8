/*
 * Turns the text of one calendar feed into JSON records and swaps them into the planner document.
 * storeFeedEvents finds the feed, parses its text and passes the events to prune, which filters
 * them by a time window, ranks and cuts them, then builds records and trims those to a byte
 * budget. The clock is checked before the first write, so a throw for an invalid time leaves the
 * document as it was. The helpers dereference start and end unchecked and rely on prune to have
 * dropped events lacking either.
 */
#include "Morvane/Logic/ICS/FeedEventStore.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "Morvane/JSON/JSONWriter.h"
#include "Morvane/JSON/JSStableSort.h"
#include "Morvane/JSON/Text.h"
#include "Morvane/Logic/Dates/JSTime.h"
#include "Morvane/Logic/ICS/ICSParser.h"
#include "Morvane/Logic/ICS/ICSText.h"
#include "Morvane/Model/RecordReading.h"

namespace morvane::ICS {
namespace {

// Every feed keeps at most this many records, so a huge feed cannot swell the document.
constexpr std::size_t kMaxRecords = 800;
constexpr std::int64_t kDaysAhead = 60;
constexpr std::int64_t kWeekDays = 7;

// The bytes a feed's records may take in "calEvents", written as JSON.
constexpr std::size_t kStoredBytes = 512 * 1024;

bool recurring(const Event& event) {
    return event.rrule && !event.rrule->empty();
}

// One non-finite exclusion is enough to reject the whole event.
bool writable(const Event& event) {
    return std::isfinite(*event.start) && std::isfinite(*event.end) &&
           std::ranges::all_of(event.exdates, [](double t) { return std::isfinite(t); });
}

// The exclusions a reader can use, each once, in their order: from the event's first day to the
// window's last day. Overrides can name far more than a series needs.
JSONValue::Array exclusions(const Event& event, double upper, const JSDate& dates) {
    // Whole local days are compared, so for an event starting at 15:00 an exclusion at 09:00 on
    // that same day is still kept.
    const double first = dates.startOfDay(*event.start), last = dates.startOfDay(upper);
    JSONValue::Array exdates;
    std::unordered_set<double> seen;
    for (const double t : event.exdates) {
        const double day = dates.startOfDay(t);
        // Duplicates are matched by exact millisecond, so two different times on one day both
        // stay.
        if (day < first || day > last || !seen.insert(t).second) continue;
        exdates.emplace_back(JSDate::isoString(t));
    }
    return exdates;
}

JSONValue record(const Event& event, std::string_view feedId, double upper, const PlannerContext& context) {
    JSONValue::Array exdates = exclusions(event, upper, context.dates);
    const bool titled = event.title && !event.title->empty();
    return JSONObject{{"id", context.newId()},
                      {"feedId", feedId},
                      {"title", titled ? *event.title : "Busy"},
                      {"start", JSDate::isoString(*event.start)},
                      {"end", JSDate::isoString(*event.end)},
                      {"allDay", event.allDay == true},
                      {"rrule", recurring(event) ? JSONValue(*event.rrule) : JSONValue()},
                      {"exdates", std::move(exdates)}};
}

// Records ordered by start, less the oldest ones while they are over the byte budget.
std::vector<JSONValue> withinBudget(std::vector<JSONValue> records) {
    std::vector<std::size_t> sizes;
    sizes.reserve(records.size());
    // Three records, for example, start the total at 4: two brackets and two commas.
    std::size_t total = 2 + (records.empty() ? 0 : records.size() - 1);  // brackets and commas
    std::string text;
    for (const JSONValue& r : records) {
        text.clear();
        JSONWriter::write(r, text);
        sizes.push_back(text.size());
        total += text.size();
    }
    std::size_t dropped = 0;
    // Each dropped record takes one comma with it. Dropping starts at the front, so the records
    // must arrive ordered by start.
    for (; total > kStoredBytes && dropped < records.size(); ++dropped) total -= sizes[dropped] + 1;
    records.erase(records.begin(), records.begin() + std::ptrdiff_t(dropped));
    return records;
}

}  // namespace

std::vector<JSONValue> prune(const std::vector<Event>& events, std::string_view feedId, const PlannerData& data,
                             const PlannerContext& context) {
    const JSDate& dates = context.dates;
    const double now = context.now();
    const double upper = dates.addDays(now, kDaysAhead);
    const JSONValue settings = data.settings();
    const auto weekStartSetting = settings["weekStart"];
    const double weekStart = JS::truthy(weekStartSetting) ? JS::toNumber(weekStartSetting) : 0;
    // If now is three days into its week, the window opens ten days back, at local midnight.
    const double lower = dates.addDays(JSTime::startOfWeek(now, weekStart, dates), -kWeekDays);

    std::vector<const Event*> kept;
    for (const Event& event : events) {
        // The null checks must come before writable, which dereferences both times.
        if (!event.start || !event.end || !writable(event)) continue;
        // A series skips the window test because its first start may be long past while its
        // occurrences still fall inside. A one-off needs only to overlap, so one that began before
        // the window and ends in it stays.
        if (recurring(event) || (*event.end >= lower && *event.start <= upper)) kept.push_back(&event);
    }
    // A negative result puts a first: a recurring against b one-off gives 0 - 1 = -1. Ties keep
    // feed order.
    kept = jsStableSorted(kept, [now](const Event* a, const Event* b) {
        const int byRule = int(recurring(*b)) - int(recurring(*a));
        if (byRule != 0) return double(byRule);
        return std::fabs(*a->start - now) - std::fabs(*b->start - now);
    });
    // The cut must fall between the two sorts; after the second it would drop the latest starts
    // instead of the least relevant events.
    if (kept.size() > kMaxRecords) kept.resize(kMaxRecords);
    kept = jsStableSorted(kept, [](const Event* a, const Event* b) { return *a->start - *b->start; });

    std::vector<JSONValue> records;
    records.reserve(kept.size());
    for (const Event* event : kept) records.push_back(record(*event, feedId, upper, context));
    return withinBudget(std::move(records));
}

std::int64_t storeFeedEvents(std::string_view feedId, std::string_view text, PlannerData& data,
                             const PlannerContext& context) {
    JSONValue::Array feeds = record::elements(data["calFeeds"]);
    const JSONValue id(feedId);
    // The iterator points into the local array, so the stamp reaches the document only when
    // calFeeds is set at the end.
    const auto feed = std::ranges::find_if(feeds, [&](const JSONValue& f) { return JS::strictEquals(f["id"], id); });
    if (feed == feeds.end()) return 0;

    const std::vector<JSONValue> records = prune(parse(text, context.dates), feedId, data, context);
    const double stamp = context.now();
    if (!std::isfinite(stamp)) throw InvalidTime();

    JSONValue::Array calEvents;
    for (const JSONValue& element : record::elements(data["calEvents"])) {
        // Elements that are not objects or belong to other feeds are carried over in order. A text
        // with no usable events still removes this feed's old records.
        if (element.isObject() && record::isText(element["feedId"], feedId)) continue;
        calEvents.push_back(element);
    }
    calEvents.insert(calEvents.end(), records.begin(), records.end());
    data.set("calEvents", JSONValue(std::move(calEvents)));

    JSONObject* stamped = feed->mutableObject();
    stamped->set("lastSync", JSDate::isoString(stamp));
    stamped->set("eventCount", static_cast<std::int64_t>(records.size()));
    stamped->set("error", JSONValue());
    data.set("calFeeds", JSONValue(std::move(feeds)));
    return static_cast<std::int64_t>(records.size());
}

std::string httpUrl(std::string_view address) {
    const Units units = text::toUTF16(address);
    const Slice trimmed = trim(units);
    // Trimming comes first so that leading blanks cannot hide the scheme.
    constexpr std::string_view scheme = "webcal://";
    // Nine units holding the nine-unit scheme hold nothing else.
    if (trimmed.size() >= scheme.size() && containsASCIICaseInsensitive(trimmed.substr(0, scheme.size()), scheme))
        return "https://" + text::fromUTF16(trimmed.substr(scheme.size()));
    return text::fromUTF16(trimmed);
}

}  // namespace morvane::ICS
