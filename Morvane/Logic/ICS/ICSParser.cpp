#include "Morvane/Logic/ICS/ICSParser.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <unordered_map>

#include "Morvane/JSON/Text.h"
#include "Morvane/Logic/Dates/GregorianDays.h"
#include "Morvane/Logic/Dates/JSTime.h"
#include "Morvane/Logic/ICS/ICSText.h"
#include "Morvane/Logic/Planner/Availability/FeedRule.h"

namespace morvane::ICS {
namespace {

constexpr double kHourMillis = 3600000;
constexpr std::string_view kBegin = "BEGIN:VEVENT", kEnd = "END:VEVENT";

// The event being read, how deep the lines are inside components nested in it, and whether its
// start was written in UTC.
struct OpenEvent {
    Event event;
    int nesting = 0;
    bool utcStart = false;
};

void readProperty(OpenEvent& open, const LineBytes& line, const JSDate& dates) {
    Event& event = open.event;
    const std::string& name = line.name;
    const auto date = [&](Bytes value) { return parseDateBytes(trim(value), valueIsDate(line.params), dates); };
    if (name == "DTSTART") {
        if (const auto value = date(line.value)) {
            event.start = value->date;
            event.allDay = value->allDay;
            open.utcStart = !value->allDay && trim(line.value).back() == 'Z';
        }
    } else if (name == "DTEND") {
        if (const auto value = date(line.value)) event.end = value->date;
    } else if (name == "DURATION") {
        const auto millis = durationMillis(line.value);
        if (millis && *millis > 0 && event.start) event.end = JSTime::clip(*event.start + *millis);
    } else if (name == "SUMMARY") {
        event.title = unescape(line.value);
    } else if (name == "RRULE") {
        event.rrule = decoded(line.value);
    } else if (name == "EXDATE") {
        const bool allDay = valueIsDate(line.params);
        for (const Bytes piece : split(line.value, ',')) {
            if (const auto value = parseDateBytes(trim(piece), allDay, dates)) event.exdates.push_back(value->date);
        }
    } else if (name == "STATUS") {
        if (containsASCIICaseInsensitive(line.value, "CANCELLED")) event.cancelled = true;
    } else if (name == "UID") {
        event.uid = decoded(line.value);
    } else if (name == "RECURRENCE-ID") {
        if (const auto value = date(line.value)) event.recurrenceId = value->date;
    }
}

// The unfolded lines of a feed, one at a time, read straight from its bytes: CR LF and a lone CR
// end a line as LF does, and a line break followed by a SPACE or a TAB is dropped with that one
// character. A line without a fold is a view into the feed; a folded one is joined in a buffer
// that every folded line reuses, so reading allocates nothing in proportion to the feed.
class LineReader {
public:
    explicit LineReader(Bytes feed) : feed_(feed) {}

    // The next line, valid until the next call; none after the last (which may be empty).
    std::optional<Bytes> next() {
        if (done_) return std::nullopt;
        std::size_t start = at_;
        bool joined = false;
        for (;;) {
            const std::size_t end = lineBreak(start);
            if (end == feed_.size()) {
                done_ = true;
                return piece(start, end, joined);
            }
            const std::size_t after =
                end + (feed_[end] == '\r' && end + 1 < feed_.size() && feed_[end + 1] == '\n' ? 2 : 1);
            if (after < feed_.size() && (feed_[after] == ' ' || feed_[after] == '\t')) {
                if (!joined) buffer_.clear();
                buffer_.append(feed_.substr(start, end - start));
                joined = true;
                start = after + 1;
                continue;
            }
            at_ = after;
            return piece(start, end, joined);
        }
    }

private:
    Bytes feed_;
    std::size_t at_ = 0;
    bool done_ = false;
    std::size_t nextLF_ = Bytes::npos;
    std::string buffer_;

    // The first CR or LF from `from`, or the end of the feed. The next LF is remembered, so that a
    // feed whose lines end in CR alone is still searched once, not once a line.
    std::size_t lineBreak(std::size_t from) {
        if (nextLF_ < from || nextLF_ == Bytes::npos) {
            const void* lf = std::memchr(feed_.data() + from, '\n', feed_.size() - from);
            nextLF_ = lf ? std::size_t(static_cast<const char*>(lf) - feed_.data()) : feed_.size();
        }
        const void* cr = std::memchr(feed_.data() + from, '\r', nextLF_ - from);
        return cr ? std::size_t(static_cast<const char*>(cr) - feed_.data()) : nextLF_;
    }

    Bytes piece(std::size_t start, std::size_t end, bool joined) {
        if (!joined) return feed_.substr(start, end - start);
        buffer_.append(feed_.substr(start, end - start));
        return buffer_;
    }
};

// How many events the feed can hold at most as written: a hint for the list's one allocation.
std::size_t eventEnds(Bytes feed) {
    static const std::boyer_moore_horspool_searcher end(kEnd.begin(), kEnd.end());
    std::size_t count = 0;
    for (auto at = feed.begin(); (at = std::search(at, feed.end(), end)) != feed.end(); at += kEnd.size()) ++count;
    return count;
}

void close(Event event, bool utcStart, std::vector<Event>& events, std::vector<bool>& utcStarts) {
    if (!event.start) return;
    utcStarts.push_back(utcStart);
    if (!event.end)
        event.end = JSTime::clip(*event.start + (event.allDay == true ? gregorian::kMsPerDayDouble : kHourMillis));
    events.push_back(std::move(event));
}

// What an override is matched against: a series' first start and its rule, read without INTERVAL
// and UNTIL, so that every reader of the stored rule finds its occurrences among these days.
struct SeriesShape {
    double start = 0;
    bool utc = false;  // its start written in UTC
    std::optional<JSDate::Fields> startFields;
    std::optional<recurrence::Rule> rule;  // none: the first start's date alone
};

SeriesShape shapeOf(const Event& event, bool utc, const JSDate& dates) {
    static constexpr recurrence::Readers kLoose{
        [](std::string_view) { return std::numeric_limits<double>::quiet_NaN(); },
        [](std::string_view, const JSDate&) -> std::optional<double> { return std::nullopt; }};
    SeriesShape shape{*event.start, utc, dates.fields(*event.start), std::nullopt};
    if (event.rrule && !event.rrule->empty()) shape.rule = recurrence::read(*event.rrule, dates, kLoose);
    return shape;
}

// Whether the series has an occurrence starting at `at`: on one of its days, at the time of day of
// its first start, in UTC when that start was written in UTC (its occurrences keep their UTC time
// across a clock change), else in local time.
bool canHave(const SeriesShape& series, double at, const std::optional<JSDate::Fields>& fields, const JSDate& dates) {
    if (!series.startFields || !fields) return false;
    const JSDate::Fields& s = *series.startFields;
    const bool sameTime = series.utc ? std::fmod(at - series.start, gregorian::kMsPerDayDouble) == 0
                                     : fields->hour == s.hour && fields->minute == s.minute &&
                                           fields->second == s.second && fields->millisecond == s.millisecond;
    if (!sameTime) return false;
    if (!series.rule) return fields->year == s.year && fields->month == s.month && fields->day == s.day;
    return recurrence::occursOn(*series.rule, series.start, at, dates);
}

// The time of day an occurrence starts at, as the series of a UID are indexed by it: local
// hour, minute, second and millisecond for a series written in local time, and below zero the
// UTC milliseconds into the day for one written in UTC.
std::int64_t localTimeKey(const JSDate::Fields& fields) {
    return ((fields.hour * 60 + fields.minute) * 60 + fields.second) * 1000 + fields.millisecond;
}
std::int64_t utcTimeKey(double at) {
    const double intoDay = std::fmod(at, gregorian::kMsPerDayDouble);
    return -1 - static_cast<std::int64_t>(intoDay < 0 ? intoDay + gregorian::kMsPerDayDouble : intoDay);
}

// The series of one UID that has overrides: all of them, and, when there are several, each
// under the time of day its occurrences start at, so that an override is matched only against
// the series that start at its time.
struct UIDSeries {
    std::vector<std::size_t> all;
    std::unordered_map<std::int64_t, std::vector<std::size_t>> byTime;
};

// Each override's time joins the exclusions of the series of its UID that can have an occurrence
// at that time; when none can (or the UID has one series), of every series of the UID, so that
// a feed with many series under one UID does not give each of them every override. Overrides in
// feed order, through indexes so that many series and thousands of overrides stay linear.
void excludeOverrides(std::vector<Event>& events, const std::vector<bool>& utcStarts, const JSDate& dates) {
    // Keyed by the UIDs of overrides only: most events of a large feed have a UID and no override.
    std::unordered_map<std::string_view, UIDSeries, text::Hash, text::Equal> series;
    for (const Event& event : events) {
        if (event.recurrenceId && event.uid && !event.uid->empty()) series.try_emplace(*event.uid);
    }
    if (series.empty()) return;
    for (std::size_t i = 0; i < events.size(); ++i) {
        if (events[i].recurrenceId || !events[i].uid) continue;
        if (const auto found = series.find(*events[i].uid); found != series.end()) found->second.all.push_back(i);
    }
    std::unordered_map<std::size_t, SeriesShape> shapes;
    for (auto& [uid, group] : series) {
        if (group.all.size() < 2) continue;
        for (const std::size_t i : group.all) {
            const SeriesShape& shape = shapes.emplace(i, shapeOf(events[i], utcStarts[i], dates)).first->second;
            if (!shape.startFields) continue;  // it has no occurrence to match
            group.byTime[shape.utc ? utcTimeKey(shape.start) : localTimeKey(*shape.startFields)].push_back(i);
        }
    }
    std::vector<std::size_t> owners;
    for (const Event& event : events) {
        if (!event.recurrenceId || !event.uid || event.uid->empty()) continue;
        const auto found = series.find(*event.uid);
        if (found == series.end()) continue;
        const UIDSeries& group = found->second;
        const double at = *event.recurrenceId;
        owners.clear();
        const auto fields = group.all.size() > 1 ? dates.fields(at) : std::nullopt;
        if (fields) {
            for (const std::int64_t key : {localTimeKey(*fields), utcTimeKey(at)}) {
                const auto sameTime = group.byTime.find(key);
                if (sameTime == group.byTime.end()) continue;
                for (const std::size_t i : sameTime->second) {
                    if (canHave(shapes.at(i), at, fields, dates)) owners.push_back(i);
                }
            }
        }
        for (const std::size_t i : owners.empty() ? group.all : owners) events[i].exdates.push_back(at);
    }
}

}  // namespace

std::vector<Event> parse(std::string_view feed, const JSDate& dates) {
    std::vector<Event> events;
    std::vector<bool> utcStarts;  // beside each event
    events.reserve(eventEnds(feed));
    std::optional<OpenEvent> open;
    LineReader lines(feed);
    while (const auto raw = lines.next()) {
        const Bytes line = trim(*raw);
        if (line.empty()) continue;
        if (line == kBegin) {
            open.emplace();
            continue;
        }
        if (line == kEnd) {
            if (open) close(std::move(open->event), open->utcStart, events, utcStarts);
            open.reset();
            continue;
        }
        if (!open) continue;
        const auto parsed = parseLineBytes(line);
        if (!parsed) continue;
        if (parsed->name == "BEGIN") {
            ++open->nesting;
        } else if (parsed->name == "END") {
            if (open->nesting > 0) --open->nesting;
        } else if (open->nesting == 0) {
            readProperty(*open, *parsed, dates);
        }
    }
    excludeOverrides(events, utcStarts, dates);
    std::erase_if(events, [](const Event& event) { return event.cancelled; });
    return events;
}

bool looksLikeCalendar(std::string_view text) {
    return containsASCIICaseInsensitive(Bytes(text), "BEGIN:VCALENDAR");
}

}  // namespace morvane::ICS
