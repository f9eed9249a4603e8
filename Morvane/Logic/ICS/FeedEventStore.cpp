#include "Morvane/Logic/ICS/FeedEventStore.h"

#include <algorithm>
#include <cmath>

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

bool recurring(const Event& event) { return event.rrule && !event.rrule->empty(); }

bool writable(const Event& event) {
    return std::isfinite(*event.start) && std::isfinite(*event.end) &&
           std::ranges::all_of(event.exdates, [](double t) { return std::isfinite(t); });
}

JSONValue record(const Event& event, std::string_view feedId, const PlannerContext& context) {
    JSONValue::Array exdates;
    exdates.reserve(event.exdates.size());
    for (const double t : event.exdates) exdates.emplace_back(JSDate::isoString(t));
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

}  // namespace

std::vector<JSONValue> prune(const std::vector<Event>& events, std::string_view feedId, const PlannerData& data,
                             const PlannerContext& context) {
    const JSDate& dates = context.dates;
    const double now = context.now();
    const double upper = dates.addDays(now, kDaysAhead);
    const JSONValue settings = data.settings();
    const auto weekStartSetting = settings["weekStart"];
    const double weekStart = JS::truthy(weekStartSetting) ? JS::toNumber(weekStartSetting) : 0;
    const double lower = dates.addDays(JSTime::startOfWeek(now, weekStart, dates), -kWeekDays);

    std::vector<const Event*> kept;
    for (const Event& event : events) {
        if (!event.start || !event.end || !writable(event)) continue;
        if (recurring(event) || (*event.end >= lower && *event.start <= upper)) kept.push_back(&event);
    }
    kept = jsStableSorted(kept, [now](const Event* a, const Event* b) {
        const int byRule = int(recurring(*b)) - int(recurring(*a));
        if (byRule != 0) return double(byRule);
        return std::fabs(*a->start - now) - std::fabs(*b->start - now);
    });
    if (kept.size() > kMaxRecords) kept.resize(kMaxRecords);
    kept = jsStableSorted(kept, [](const Event* a, const Event* b) { return *a->start - *b->start; });

    std::vector<JSONValue> records;
    records.reserve(kept.size());
    for (const Event* event : kept) records.push_back(record(*event, feedId, context));
    return records;
}

std::int64_t storeFeedEvents(std::string_view feedId, std::string_view text, PlannerData& data,
                             const PlannerContext& context) {
    JSONValue::Array feeds = record::elements(data["calFeeds"]);
    const JSONValue id(feedId);
    const auto feed = std::ranges::find_if(feeds, [&](const JSONValue& f) { return JS::strictEquals(f["id"], id); });
    if (feed == feeds.end()) return 0;

    const std::vector<JSONValue> records = prune(parse(text, context.dates), feedId, data, context);
    const double stamp = context.now();
    if (!std::isfinite(stamp)) throw InvalidTime();

    JSONValue::Array calEvents;
    for (const JSONValue& element : record::elements(data["calEvents"])) {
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
    constexpr std::string_view scheme = "webcal://";
    // Nine units holding the nine-unit scheme hold nothing else.
    if (trimmed.size() >= scheme.size() && containsASCIICaseInsensitive(trimmed.substr(0, scheme.size()), scheme))
        return "https://" + text::fromUTF16(trimmed.substr(scheme.size()));
    return text::fromUTF16(trimmed);
}

}  // namespace morvane::ICS
