#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "Morvane/JSON/JSONValue.h"
#include "Morvane/Logic/ICS/ICSEvent.h"
#include "Morvane/Logic/PlannerContext.h"
#include "Morvane/Model/PlannerData.h"

// A feed's events become the document's "calEvents" records, one per kept event, with exactly
// the keys "id", "feedId", "title", "start", "end", "allDay", "rrule", "exdates" in this order;
// times are ISO texts. A recurring event is stored once, its occurrences expanded by readers.
namespace morvane::ICS {

// A time that cannot be written as an ISO text.
class InvalidTime : public std::runtime_error {
public:
    InvalidTime() : std::runtime_error("Invalid time value") {}
    friend bool operator==(const InvalidTime&, const InvalidTime&) { return true; }
};

// The records of the events that matter now: every recurring event, and the one-off events that
// touch the window from local midnight starting the previous week (weeks begin on the setting
// "weekStart") to the same time 60 days ahead. At most 800 (recurring ones first, then those
// nearest to now), ordered by start. An event with a start, end or exclusion that is no valid
// time is left out rather than spoiling the feed. Each record keeps its distinct exclusions from
// its first day to the window's last; past 512 KB of JSON for the feed, the oldest records go.
[[nodiscard]] std::vector<JSONValue> prune(const std::vector<Event>& events, std::string_view feedId,
                                           const PlannerData& data, const PlannerContext& context);

// Replaces the feed's records in "calEvents" with those of the feed text and stamps the feed's
// record in "calFeeds" ("lastSync", "eventCount", "error": null). Returns how many records were
// stored; 0, with nothing read or written, when no feed has that id. Throws InvalidTime, with
// the document unchanged, only when the clock reads no valid time.
std::int64_t storeFeedEvents(std::string_view feedId, std::string_view text, PlannerData& data,
                             const PlannerContext& context);

// The address to fetch: trimmed, with "webcal://" in any case turned into "https://".
[[nodiscard]] std::string httpUrl(std::string_view address);

}  // namespace morvane::ICS
