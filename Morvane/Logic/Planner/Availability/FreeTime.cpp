/*
 * Works out when a student is free by cutting busy blocks out of study windows, each block held as
 * minutes of one day. freeIntervalsFor is the centre: it takes the day's windows, clips them to
 * the clock if asked, joins commitment and calendar blocks into merged spans, subtracts those with
 * the buffer and drops pieces that are too short. availableMinutes sums its result, and readout
 * repeats that for seven days. Calendar events are parsed when a CalendarEvents is built and are
 * then answered per day from its cache, so one object must be used with one date service.
 */
#include <cmath>

#include "Morvane/JSON/JSStableSort.h"
#include "Morvane/Logic/Planner/Availability/PlanAvailability.h"
#include "Morvane/Logic/Planner/PlanSupport/PlanConfig.h"
#include "Morvane/Logic/Planner/PlanSupport/PlanJS.h"
#include "Morvane/Logic/PlannerSettings.h"
#include "Morvane/Model/RecordReading.h"

namespace morvane::PlanAvailability {
namespace {

constexpr double kMinutesPerDay = 1440;
// A clipped window shorter than this is no use today.
constexpr double kShortestWindow = 15;
// Free time starts this long after the present minute.
constexpr double kLeadMinutes = 5;

// Blocks with equal starts keep their input order, which decides whose label survives in
// mergeBlocks.
std::vector<PlanBlock> sortedByStart(const std::vector<PlanBlock>& blocks) {
    return jsStableSorted(blocks, [](const PlanBlock& a, const PlanBlock& b) { return a.s - b.s; });
}

}  // namespace

const std::vector<CommitCat>& commitCats() {
    static const std::vector<CommitCat> table = {{"school", "School", "graduation-cap", "#2563EB"},
                                                 {"sport", "Sport", "trophy", "#16A34A"},
                                                 {"club", "Club", "users", "#9333EA"},
                                                 {"work", "Work", "briefcase", "#EA580C"},
                                                 {"sleep", "Sleep", "moon", "#64748B"},
                                                 {"other", "Other", "circle", "#0891B2"}};
    return table;
}

// The fallback is simply the last row, so "other" must stay at the end of the table in commitCats.
const CommitCat& commitCat(JS::Operand key) {
    const auto& table = commitCats();
    if (const JSONValue* value = key.get(); value && value->stringValue()) {
        for (const CommitCat& row : table) {
            if (text::equal(row.key, *value->stringValue())) return row;
        }
    }
    return table.back();
}

double Readout::total() const {
    double sum = 0;
    for (const auto& [date, minutes] : week) sum += minutes;
    return sum;
}

std::vector<PlanBlock> windowBlocks(double day, const PlannerData& data, const JSDate& dates) {
    const auto f = dates.fields(day);
    if (!f) return {};
    const JSONValue::Array windows = PlannerSettings::studyWindows(data);
    // The stored list may hold fewer than seven days; a weekday beyond its end has no windows.
    if (f->weekday >= static_cast<std::int64_t>(windows.size())) return {};
    std::vector<PlanBlock> blocks;
    for (const JSONValue& w : record::elements(record::Property(&windows[static_cast<std::size_t>(f->weekday)]))) {
        const PlanBlock block{PlanJS::toMin(w["start"]), PlanJS::toMin(w["end"]), std::nullopt};
        if (block.s < block.e) blocks.push_back(block);
    }
    return blocks;
}

std::vector<PlanBlock> commitmentBlocksFor(double day, const PlannerData& data, const JSDate& dates) {
    const auto f = dates.fields(day);
    if (!f) return {};
    std::vector<PlanBlock> blocks;
    const JSONValue weekday(static_cast<double>(f->weekday));
    for (const JSONValue& c : record::elements(data["commitments"])) {
        if (!c.isObject() || JS::truthy(c["off"])) continue;
        bool onDay = false;
        // A day matches only as a JSON number: 1 stands for Monday here, the text "1" does not.
        for (const JSONValue& d : record::elements(c["days"]))
            onDay = onDay || (d.kind() == JSONValue::Kind::number && d == weekday);
        if (!onDay) continue;
        const double s = PlanJS::toMin(c["start"]);
        const double e = PlanJS::toMin(c["end"]);
        const auto name = c["name"];
        const std::optional<std::string> label =
            (!name || name->isNull()) ? std::nullopt : std::optional(JS::toString(name));
        if (s < e) {
            blocks.push_back({s, e, label});
        } else if (s > e) {
            // Past midnight: the early hours are charged to the same day, not the next.
            blocks.push_back({s, kMinutesPerDay, label});
            // With s 1320 and e 420 the day gets [1320, 1440] and [0, 420]. An end at 0 leaves an
            // empty [0, 0] here, which mergeBlocks drops; equal start and end add nothing at all.
            blocks.push_back({0, e, label});
        }
    }
    return blocks;
}

CalendarEvents::CalendarEvents(const PlannerData& data, const JSDate& dates) {
    for (const JSONValue& raw : record::elements(data["calEvents"])) {
        if (raw.isObject() && JS::truthy(raw["allDay"])) continue;
        Event event(raw, dates);
        double dur = JS::round((event.end - event.start) / 60000);
        // An end before the start counts as 0 minutes. NaN also fails the > 0 test, so it is
        // excluded by name and stays NaN.
        if (!(dur > 0) && !std::isnan(dur)) dur = 0;
        const auto f = dates.fields(event.start);
        if (!f) continue;  // never a block, whatever the day
        // The minutes come from the first start alone, so a repeating event has the same block on
        // each day it occurs. A start at 23:00 lasting 120 minutes gives s 1380 and e 1440, not
        // 1500.
        const double s = static_cast<double>(f->hour * 60 + f->minute);
        const double e = PlanJS::min(kMinutesPerDay, s + dur);
        const auto title = raw["title"];
        timed_.push_back({std::move(event), {s, e, JS::truthy(title) ? JS::toString(title) : std::string("Busy")}});
    }
}

const std::vector<PlanBlock>& CalendarEvents::blocksFor(double day, const JSDate& dates) const {
    // The key is the exact time passed in, not its local day, so pass the same time for a day to
    // reuse its entry. The entry is made before the loop, so a day without events is remembered
    // too. The returned reference survives later calls, because unordered_map does not move its
    // elements when it grows.
    const auto [found, added] = byDay_.try_emplace(day);
    if (added) {
        for (const Timed& timed : timed_) {
            if (eventOccursOn(timed.event, day, dates)) found->second.push_back(timed.block);
        }
    }
    return found->second;
}

std::vector<PlanBlock> calendarBlocksFor(double day, const PlannerData& data, const JSDate& dates) {
    // Returned by value: the cached vector belongs to the temporary and has to be copied before
    // that goes away.
    return CalendarEvents(data, dates).blocksFor(day, dates);
}

std::vector<PlanBlock> busyBlocksFor(double day, const PlannerData& data, const JSDate& dates) {
    // Commitments go first, so when one starts at the same minute as an event, the merged span
    // carries the commitment's label.
    std::vector<PlanBlock> blocks = commitmentBlocksFor(day, data, dates);
    const std::vector<PlanBlock> calendar = calendarBlocksFor(day, data, dates);
    blocks.insert(blocks.end(), calendar.begin(), calendar.end());
    return mergeBlocks(blocks);
}

std::vector<PlanBlock> mergeBlocks(const std::vector<PlanBlock>& blocks) {
    std::vector<PlanBlock> spans;
    for (const PlanBlock& b : blocks) {
        if (b.e > b.s) spans.push_back(b);
    }
    std::vector<PlanBlock> merged;
    // Sorting by start means a block can only join the last merged span: [540, 600], [600, 660]
    // and [700, 720] become [540, 660] and [700, 720].
    for (const PlanBlock& b : sortedByStart(spans)) {
        if (!merged.empty() && merged.back().e >= b.s) {
            // The later end wins, since a block may lie wholly inside the span: [560, 600] after
            // [540, 700] must not shorten it to 600.
            merged.back().e = PlanJS::max(merged.back().e, b.e);
        } else {
            merged.push_back(b);
        }
    }
    return merged;
}

std::vector<PlanBlock> subtractBusy(const std::vector<PlanBlock>& free, const std::vector<PlanBlock>& busy,
                                    double buffer) {
    std::vector<PlanBlock> current;
    current.reserve(free.size());
    for (const PlanBlock& f : free) current.push_back({f.s, f.e, std::nullopt});
    // Each busy block cuts the pieces left by the ones before it. Free [540, 720] less busy [600,
    // 630] with buffer 10 uses bs 590 and be 640 and leaves [540, 590] and [640, 720]; a piece
    // covered completely leaves nothing.
    for (const PlanBlock& b : busy) {
        const double bs = b.s - buffer;
        const double be = b.e + buffer;
        std::vector<PlanBlock> next;
        for (const PlanBlock& f : current) {
            if (f.s >= be || f.e <= bs) {
                next.push_back(f);
                continue;
            }
            if (f.s < bs) next.push_back({f.s, PlanJS::min(f.e, bs), std::nullopt});
            if (f.e > be) next.push_back({PlanJS::max(f.s, be), f.e, std::nullopt});
        }
        current.clear();
        for (const PlanBlock& piece : next) {
            if (piece.e > piece.s) current.push_back(piece);
        }
    }
    return sortedByStart(current);
}

std::vector<PlanBlock> freeIntervalsFor(double day, bool clipToNow, const PlannerData& data,
                                        const PlannerContext& context) {
    // Parses the calendar events anew on each call; use the other overload when asking about
    // several days.
    return freeIntervalsFor(day, clipToNow, data, context, CalendarEvents(data, context.dates));
}

std::vector<PlanBlock> freeIntervalsFor(double day, bool clipToNow, const PlannerData& data,
                                        const PlannerContext& context, const CalendarEvents& events) {
    std::vector<PlanBlock> windows = windowBlocks(day, data, context.dates);
    if (clipToNow) {
        const auto now = context.dates.fields(context.now());
        // At 14:20 the cut is 860 + 5 = 865.
        const double cut = (now ? static_cast<double>(now->hour * 60 + now->minute) : 0) + kLeadMinutes;
        std::vector<PlanBlock> clipped;
        for (const PlanBlock& w : windows) {
            const PlanBlock piece{PlanJS::max(w.s, cut), w.e, std::nullopt};
            // This length test comes before busy time is taken out and does not depend on the
            // session setting: a window ending at 875 with the cut at 865 has 10 minutes left and
            // goes, while exactly 15 stays.
            if (!(piece.e - piece.s < kShortestWindow)) clipped.push_back(piece);
        }
        windows = std::move(clipped);
    }
    std::vector<PlanBlock> busy = commitmentBlocksFor(day, data, context.dates);
    const std::vector<PlanBlock> calendar = events.blocksFor(day, context.dates);
    busy.insert(busy.end(), calendar.begin(), calendar.end());
    const PlanConfig config(data);
    // A negative setting counts as no buffer, as it would otherwise shrink the busy blocks.
    const double buffer = PlanJS::max(0, PlanJS::orElse(config.bufferMins(), [] { return 0; }));
    // The setting can only lower the limit: 45 still accepts pieces of 15 minutes, 10 accepts
    // pieces of 10.
    const double minLen = PlanJS::min(15, PlanJS::orElse(config.sessionMin(), [] { return 15; }));
    std::vector<PlanBlock> free;
    for (const PlanBlock& b : subtractBusy(windows, mergeBlocks(busy), buffer)) {
        if (b.e - b.s >= minLen) free.push_back(b);
    }
    return free;
}

double availableMinutes(double day, bool clipToNow, const PlannerData& data, const PlannerContext& context) {
    double sum = 0;
    for (const PlanBlock& b : freeIntervalsFor(day, clipToNow, data, context)) sum += b.e - b.s;
    return sum;
}

double availableTodayMinutes(const PlannerData& data, const PlannerContext& context) {
    return availableMinutes(context.now(), true, data, context);
}

Readout readout(const PlannerData& data, const PlannerContext& context) {
    const double now = context.now();
    Readout result{availableTodayMinutes(data, context), {}};
    for (std::int64_t i = 0; i < 7; ++i) {
        const double date = context.dates.addDays(now, i);
        // Only the first day is clipped to the clock; the six later ones count in full.
        result.week.emplace_back(date, availableMinutes(date, i == 0, data, context));
    }
    return result;
}

bool needsAvailabilityCheck(const PlannerData& data) {
    const JSONValue settings = data.settings();
    if (JS::truthy(settings["availabilityChecked"])) return false;
    const auto windows = settings["studyWindows"];
    // The length alone is tested, so seven days with no windows in them still count as an answer.
    if (windows && windows->isArray() && windows->arrayValue()->size() == 7) return false;
    if (!record::elements(data["commitments"]).empty()) return false;
    return record::elements(data["calFeeds"]).empty();
}

}  // namespace morvane::PlanAvailability
