/*
 * Works out the dates of a month grid or a week strip and fills each day with its due assignments
 * and plan sessions. Days are found by moving calendar fields in local time, not by adding 24
 * hours, so a clock change does not shift them, and a time the clock cannot read travels as NaN. A
 * single cell and the week strip scan the planner data day by day. The month grid instead takes
 * its due items from an index of due dates, kept per thread and brought up to date after edits,
 * and sorts the sessions into days in one pass. Single cells and grid cells are both finished by
 * cellOf, so they follow the same display rules.
 */
#include "Morvane/Logic/CalendarLogic/CalendarGrid.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <unordered_map>
#include <unordered_set>

#include <unicode/timezone.h>

#include "Morvane/JSON/JSNumber.h"
#include "Morvane/JSON/JSStableSort.h"
#include "Morvane/JSON/Text.h"
#include "Morvane/Logic/Dates/JSTime.h"
#include "Morvane/Logic/ICS/ICSText.h"
#include "Morvane/Logic/PlannerLogic.h"
#include "Morvane/Model/RecordReading.h"

namespace morvane::CalendarLogic {
namespace {

constexpr std::array<std::string_view, 7> kWeekdayNames = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
// Dots shown in a crowded cell.
constexpr std::size_t kMaxDots = 5;

// Compares local calendar dates, not time spans. A time without fields matches nothing, not even
// itself, so items with an unreadable due date appear on no day.
bool sameDay(double a, double b, const JSDate& dates) {
    const auto fa = dates.fields(a), fb = dates.fields(b);
    return fa && fb && fa->year == fb->year && fa->month == fb->month && fa->day == fb->day;
}

double dueTime(const JSONValue& item, const JSDate& dates) {
    return dates.timeOf(item["dueDate"]);
}

// 0 is no day of a month, so it marks a time that has no local date.
std::int64_t dayNumberOf(double t, const JSDate& dates) {
    const auto f = dates.fields(t);
    return f ? f->day : 0;
}

// t moved `weeks` weeks; NaN when the clock reads no time or the day count overflows.
double weeksFrom(double t, std::int64_t weeks, const JSDate& dates) {
    const auto f = dates.fields(t);
    std::int64_t days = 0, day = 0;
    if (!f || __builtin_mul_overflow(weeks, 7, &days) || __builtin_add_overflow(f->day, days, &day)) return kNaN;
    // Day 28 moved one week asks for day 35, which rolls over into the next month. Moving the day
    // field keeps the local time of day.
    return JSTime::setDate(dates, t, double(day));
}

JSONValue::Array byDueTime(JSONValue::Array items, const JSDate& dates) {
    return jsStableSorted(
        items, [&](const JSONValue& a, const JSONValue& b) { return dueTime(a, dates) - dueTime(b, dates); });
}

// Sessions with equal starts keep the order they came in.
JSONValue::Array byStart(JSONValue::Array sessions) {
    return jsStableSorted(sessions, [](const JSONValue& a, const JSONValue& b) {
        return JS::toNumber(a["start"]) - JS::toNumber(b["start"]);
    });
}

}  // namespace

double weekStart(const PlannerData& data) {
    const JSONValue settings = data.settings();
    const auto value = settings["weekStart"];
    // 0 stands for Sunday, the first of the weekday names, and is used when the setting is missing
    // or falsy. A setting that is no number can come back as NaN, which the callers here have to
    // allow for.
    return JS::truthy(value) ? JS::toNumber(value) : 0;
}

std::vector<std::string> weekdayNames(const PlannerData& data) {
    const double start = weekStart(data);
    // Brings the setting into 0 to 7 before the cast, since casting NaN or a negative number to an
    // unsigned type is undefined. Fractions are cut off and negatives count from the end: -1
    // becomes 6 and starts on Sat, while 9 is cut to 7, which wraps round to Sun.
    double k = std::isnan(start) ? 0 : std::trunc(start);
    k = k < 0 ? std::max(7 + k, 0.0) : std::min(k, 7.0);
    const auto from = static_cast<std::size_t>(k);
    std::vector<std::string> names;
    for (std::size_t i = 0; i < kWeekdayNames.size(); ++i) {
        names.emplace_back(kWeekdayNames[(from + i) % kWeekdayNames.size()]);
    }
    return names;
}

double startOfWeek(double d, const PlannerData& data, const JSDate& dates) {
    return JSTime::startOfWeek(d, weekStart(data), dates);
}

// The current time is moved by whole weeks first and then taken back to the start of its week;
// offset 0 is this week and -1 the one before.
double calWeekStart(std::int64_t offset, const PlannerData& data, const PlannerContext& context) {
    return startOfWeek(weeksFrom(context.now(), offset, context.dates), data, context.dates);
}

std::vector<double> weekDays(double d, const JSDate& dates) {
    const auto f = dates.fields(d);
    // The list holds seven entries even when d has no fields, so the week strip can pair it with
    // the seven names by index.
    std::vector<double> days(7, kNaN);
    if (!f) return days;
    // Each day is set from d itself, not from the day before, and day numbers past the end of the
    // month roll over into the next.
    for (std::size_t i = 0; i < days.size(); ++i) days[i] = JSTime::setDate(dates, d, double(f->day) + double(i));
    return days;
}

std::vector<MonthDay> monthDays(double d, const PlannerData& data, const JSDate& dates) {
    const auto f = dates.fields(d);
    if (!f) return {};
    // The fields count months from 1, while makeLocal takes them from 0.
    const double y = double(f->year), m = double(f->month - 1);
    const auto localDate = [&](double month, double day) {
        return JSTime::makeLocal(dates, y, month, day, 0, 0, 0, 0);
    };
    const auto first = dates.fields(localDate(m, 1));
    // Day 0 of the following month is the last day of this one. In December the month becomes 12,
    // which rolls into the next year.
    const auto last = dates.fields(localDate(m + 1, 0));
    if (!first || !last) return {};
    const double n = double(last->day);
    // The number of days shown from the previous month. A month starting on Wednesday (3) in weeks
    // starting on Monday (1) gives (3 - 1 + 7) mod 7 = 2. Adding 7 keeps the result from going
    // negative when the week starts later than the first weekday.
    const double lead = std::fmod(double(first->weekday) - weekStart(data) + 7, 7);
    std::vector<MonthDay> days;
    // With a lead of 2 the day numbers are -1 and 0, the last two days of the previous month.
    for (double i = 0; i < lead; ++i) days.push_back({localDate(m, i - lead + 1), true});
    for (double day = 1; day <= n; ++day) days.push_back({localDate(m, day), false});
    const double rem = std::fmod(lead + n, 7);
    const double tail = 7 - rem;
    // Fills the last row: a lead of 2 and 30 days make 32 cells, 4 over, so 3 days follow. A full
    // last row adds none. A NaN week start makes the tail NaN, which fails the range test, and the
    // month is then shown without neighbouring days.
    if (rem != 0 && tail >= 1 && tail < 7) {
        for (double day = 1; day <= tail; ++day) days.push_back({localDate(m + 1, day), true});
    }
    return days;
}

// Keeps stored order and reads the due date of every assignment object on each call, which is the
// cost the month grid avoids with its index.
JSONValue::Array dueOn(double d, const PlannerData& data, const JSDate& dates) {
    JSONValue::Array items;
    for (const JSONValue& item : record::elements(data["assignments"])) {
        if (item.isObject() && sameDay(dueTime(item, dates), d, dates)) items.push_back(item);
    }
    return items;
}

JSONValue::Array dayViewItems(double d, const PlannerData& data, const JSDate& dates) {
    return jsStableSorted(dueOn(d, data, dates), [&](const JSONValue& a, const JSONValue& b) {
        // Open items give 0 and completed ones 1, so open ones sort first; the due time decides
        // only within each group.
        const double open = double(JS::truthy(a["completed"])) - double(JS::truthy(b["completed"]));
        return open != 0 ? open : dueTime(a, dates) - dueTime(b, dates);
    });
}

JSONValue::Array detailItems(double d, const PlannerData& data, const JSDate& dates) {
    return byDueTime(dueOn(d, data, dates), dates);
}

std::int64_t heavyCount(const JSONValue::Array& items) {
    return std::ranges::count_if(items, [](const JSONValue& item) {
        const auto type = record::text(item["type"]);
        return item.isObject() && !JS::truthy(item["completed"]) &&
               (type == "test" || type == "quiz" || type == "essay");
    });
}

JSONValue::Array planSessionsFor(std::string_view dayKey, const PlannerData& data) {
    JSONValue::Array sessions;
    for (const JSONValue& session : PlannerLogic::livePlanSessions(data)) {
        if (session.isObject() && record::isText(session["dayKey"], dayKey)) sessions.push_back(session);
    }
    return byStart(std::move(sessions));
}

// Missing and null become "" instead of the words their text forms would give. Other values take
// their text form as it stands.
std::string esc(JS::Operand value) {
    const JSONValue* v = value.get();
    return !v || v->isNull() ? std::string() : JS::toString(value);
}

Pill pill(const JSONValue& item, const PlannerData& data) {
    // An item whose class is not found still gets a colour, a neutral grey.
    const auto cls = ICS::findClass(item["classId"], data);
    return Pill{JS::toString(item["id"]), esc(item["title"]), cls ? JS::toString((*cls)["color"]) : "#888",
                JS::truthy(item["completed"])};
}

Study study(const JSONValue& session, const PlannerData& data) {
    const auto cls = ICS::findClass(session["classId"], data);
    // Unlike a pill, a session without a class carries no colour, which leaves the choice to
    // whoever draws it. Its minutes stay the stored JSON value and are absent when the session has
    // none.
    Study entry{JS::toString(session["id"]),  JS::toString(session["assignmentId"]),
                esc(session["title"]),        cls ? std::optional(JS::toString((*cls)["color"])) : std::nullopt,
                JS::truthy(session["done"]),  JS::toNumber(session["start"]),
                JS::toNumber(session["end"]), std::nullopt};
    if (const auto minutes = session["minutes"]) entry.minutes = *minutes;
    return entry;
}

namespace {

// A cell from the day's due items (document order) and its plan sessions (by start).
MonthCell cellOf(double d, bool other, std::optional<double> sel, bool heatmap, const JSONValue::Array& items,
                 const JSONValue::Array& sessions, const PlannerData& data, const PlannerContext& context) {
    const JSDate& dates = context.dates;
    JSONValue::Array open;
    for (const JSONValue& item : items) {
        if (!JS::truthy(item["completed"])) open.push_back(item);
    }
    MonthCell c;
    c.date = d;
    c.key = dates.dayKey(d);
    c.dayNumber = dayNumberOf(d, dates);
    c.other = other;
    c.isToday = sameDay(d, context.now(), dates);
    c.isSel = sel && sameDay(d, *sel, dates);
    // Counted from the open items, while the choice between pills and dots below goes by all
    // items, completed ones included.
    c.heavy = heavyCount(open);
    if (items.size() <= 2) {
        for (const JSONValue& item : items) c.pills.push_back(pill(item, data));
    } else {
        // Distinct as members of a JavaScript Set: each array or object is its own member.
        std::unordered_set<JS::Key> seen;
        std::int64_t reference = 0;
        for (const JSONValue& item : items) {
            const auto classId = item["classId"];
            // Items of one class share a dot: class ids a, a, b give two. Counting up the
            // reference for each item keeps two array or object ids from ever being equal.
            if (!seen.insert(JS::Key(classId, reference++)).second) continue;
            // A class past the limit ends the loop, so dots stand for the first five distinct
            // classes in stored order.
            if (c.dots.size() == kMaxDots) break;
            const auto cls = ICS::findClass(classId, data);
            c.dots.push_back(cls ? std::optional(JS::toString((*cls)["color"])) : std::nullopt);
        }
    }
    // The sum is a JSON value added up by JS::add, since stored minutes need not be numbers.
    // Finished sessions count neither here nor in planLeft.
    c.planMinutes = JSONValue(0);
    for (const JSONValue& session : sessions) {
        if (JS::truthy(session["done"])) continue;
        ++c.planLeft;
        c.planMinutes = JS::add(c.planMinutes, session["minutes"]);
    }
    // One open item gives 0.18 and three give 0.34; from four on it stays at 0.42. Without the
    // heat map or open items it is left unset.
    if (heatmap && !open.empty()) c.heatAlpha = std::min(0.1 + 0.08 * double(open.size()), 0.42);
    return c;
}

// A local calendar date as one number; days and months stay below 32 and 16.
std::int64_t dateKey(const JSDate::Fields& f) {
    // 2024-05-07 gives (2024 * 16 + 5) * 32 + 7 = 1036455. Keys sort by date but have gaps between
    // months, so a key range may not be walked by adding 1.
    return (f.year * 16 + f.month) * 32 + f.day;
}

// The date key of a record's due date; none for a record that is not an object or a due date
// with no local date.
std::optional<std::int64_t> dueKey(const JSONValue& record, const JSDate& dates) {
    if (!record.isObject()) return std::nullopt;
    const auto f = dates.fields(dueTime(record, dates));
    return f ? std::optional(dateKey(*f)) : std::nullopt;
}

// Whether an edit left the record alone. Edits unshare only what they change: a record left
// alone still shares its storage with the one held, and so do the members it holds.
bool untouched(const JSONValue& before, const JSONValue& after) {
    // Storage is compared by address, the array's own or that of an object's first member. Empty
    // objects and plain values have no such address and count as changed. A false answer costs
    // just another reading, while a wrong true would leave an old date in the index.
    if (const auto list = before.arrayValue()) {
        const auto other = after.arrayValue();
        return other && &*other == &*list;
    }
    const auto object = before.objectValue(), other = after.objectValue();
    if (!object || !other || object->isEmpty() || other->isEmpty()) return false;
    return &(*object->begin()).second == &(*other->begin()).second;
}

// The assignments by local due date, and their ids, for one list of assignments in one zone.
// Each thread keeps the last it read, so that moving from month to month reads every due date
// once, not once a grid, and follows that list through an edit, reading again only the
// records the edit changed. The list is held, so it stays alive and unchanged (a changed
// document holds a new list) and its address names it.
struct DueDates {
    // Past this many changed records a list is read anew: no slower than following them.
    static constexpr std::size_t kMostFollowed = 256;

    std::optional<JSONValue> list;
    // A copy of its own, so that the zone can still be compared after the JSDate it came from is
    // gone.
    std::unique_ptr<icu::TimeZone> zone;
    std::vector<std::pair<std::int64_t, std::size_t>> byDate;  // date key, position; both ascending
    std::vector<std::optional<std::int64_t>> keys;             // each record's date key
    std::unordered_map<JS::Key, std::size_t> idCounts;         // records with each id, as === keys them

    DueDates(OptionalRef<const JSONValue> held, const JSDate& dates)
        : list(held ? std::optional(*held) : std::nullopt), zone(dates.timeZone().clone()) {
        const JSONValue::Array& records = this->records();
        keys.reserve(records.size());
        for (std::size_t i = 0; i < records.size(); ++i) {
            keys.push_back(dueKey(records[i], dates));
            if (keys.back()) byDate.emplace_back(*keys.back(), i);
            count(records[i], 1);
        }
        // Sorted by date, then position. The binary searches in insertDate, follow and monthCells
        // need this order, and it keeps the items of one day in stored order.
        std::ranges::sort(byDate);
    }

    [[nodiscard]] const JSONValue::Array& records() const {
        return record::elements(record::Property(list ? &*list : nullptr));
    }
    [[nodiscard]] bool isAssignmentId(JS::Operand id) const {
        const auto key = record::strictKey(id);
        return key && idCounts.contains(*key);
    }

    // Ids are counted, not just noted, because two records may share one: removing the first must
    // not make the id unknown. A negative step may be used only for a record counted earlier,
    // since the lookup result is used without a test.
    void count(const JSONValue& record, int by) {
        auto key = record::strictKey(record["id"]);
        if (!key) return;
        if (by > 0) {
            ++idCounts[std::move(*key)];
        } else if (const auto found = idCounts.find(*key); --found->second == 0) {
            idCounts.erase(found);
        }
    }

    void insertDate(std::int64_t key, std::size_t position) {
        const std::pair entry{key, position};
        byDate.insert(std::ranges::lower_bound(byDate, entry), entry);
    }

    // Takes on `held`, a list made from the one held by an edit; false when too much changed.
    // Between the head and the tail the edit left alone, records at one position are compared
    // while the length stays, and all of them are replaced when it changed.
    bool follow(OptionalRef<const JSONValue> held, const JSDate& dates) {
        const JSONValue::Array& before = records();
        const JSONValue::Array& after = record::elements(held);
        const std::size_t n0 = before.size(), n1 = after.size(), shorter = std::min(n0, n1);
        std::size_t head = 0, tail = 0;
        while (head < shorter && untouched(before[head], after[head])) ++head;
        while (tail < shorter - head && untouched(before[n0 - 1 - tail], after[n1 - 1 - tail])) ++tail;
        // Inserting X into A B C to give A X B C leaves a head of 1 and a tail of 2, so the old
        // range is empty and the new one holds X alone. Limiting the tail to what the head left
        // over keeps the two from overlapping.
        const std::size_t oldEnd = n0 - tail, newEnd = n1 - tail;

        if (n0 == n1) {
            std::vector<std::size_t> changed;
            for (std::size_t i = head; i < newEnd && changed.size() <= kMostFollowed; ++i)
                if (!untouched(before[i], after[i])) changed.push_back(i);
            // Decided before anything is altered, so a refusal leaves the index as it was. The
            // search stops once one record over the limit is found.
            if (changed.size() > kMostFollowed) return false;
            for (const std::size_t i : changed) {
                count(before[i], -1);
                count(after[i], 1);
                // Must run while keys[i] still holds the old date: that pair is in byDate, so the
                // search lands exactly on it.
                if (keys[i]) byDate.erase(std::ranges::lower_bound(byDate, std::pair{*keys[i], i}));
                keys[i] = dueKey(after[i], dates);
                if (keys[i]) insertDate(*keys[i], i);
            }
        } else {
            // Only the new records count against the limit; removed ones need no due date read.
            if (newEnd - head > kMostFollowed) return false;
            for (std::size_t i = head; i < oldEnd; ++i) count(before[i], -1);
            // Entries of replaced records go before the later ones are renumbered, or old and new
            // positions would mix. The later ones all move by the same amount, so the sort order
            // holds; subtracting oldEnd first keeps the unsigned value from wrapping.
            std::erase_if(byDate, [&](const auto& entry) { return entry.second >= head && entry.second < oldEnd; });
            for (auto& entry : byDate)
                if (entry.second >= oldEnd) entry.second = entry.second - oldEnd + newEnd;
            keys.erase(keys.begin() + std::ptrdiff_t(head), keys.begin() + std::ptrdiff_t(oldEnd));
            // Empty keys open the gap, so that keys[i] again belongs to the record at position i
            // before the loop fills them in.
            keys.insert(keys.begin() + std::ptrdiff_t(head), newEnd - head, std::nullopt);
            for (std::size_t i = head; i < newEnd; ++i) {
                count(after[i], 1);
                keys[i] = dueKey(after[i], dates);
                if (keys[i]) insertDate(*keys[i], i);
            }
        }
        // Replaced last, because "before" refers into the list held until now.
        list = held ? std::optional(*held) : std::nullopt;
        return true;
    }
};

// The same list in the same zone is returned as it is, an edited one is followed, and otherwise
// the index is built anew; another zone can move every local date. The reference points into
// thread storage, and a later call on the same thread may change or replace what it refers to.
const DueDates& dueDates(const PlannerData& data, const JSDate& dates) {
    thread_local std::optional<DueDates> last;
    const auto list = data["assignments"];
    if (last && *last->zone == dates.timeZone()) {
        if (&last->records() == &record::elements(list)) return *last;
        if (last->follow(list, dates)) return *last;
    }
    last.reset();
    return last.emplace(list, dates);
}

}  // namespace

MonthCell cell(double d, bool other, std::optional<double> sel, bool heatmap, const PlannerData& data,
               const PlannerContext& context) {
    return cellOf(d, other, sel, heatmap, dueOn(d, data, context.dates), planSessionsFor(context.dates.dayKey(d), data),
                  data, context);
}

std::vector<MonthCell> monthCells(double d, std::optional<double> sel, bool heatmap, const PlannerData& data,
                                  const PlannerContext& context) {
    const JSDate& dates = context.dates;
    const std::vector<MonthDay> days = monthDays(d, data, dates);
    std::unordered_map<std::int64_t, std::size_t> byDate;
    // Days at the edge of time may have no fields; they share the key "NaN-NaN-NaN".
    std::unordered_map<std::string, std::vector<std::size_t>, text::Hash, text::Equal> byKey;
    for (std::size_t i = 0; i < days.size(); ++i) {
        // A day with no fields gets no entry here and so receives no due items, though its key can
        // still match sessions.
        if (const auto f = dates.fields(days[i].date)) byDate.emplace(dateKey(*f), i);
        byKey[dates.dayKey(days[i].date)].push_back(i);
    }
    std::vector<JSONValue::Array> items(days.size()), sessions(days.size());
    const DueDates& due = dueDates(data, dates);
    const JSONValue::Array& records = due.records();
    if (!byDate.empty()) {
        std::int64_t low = INT64_MAX, high = INT64_MIN;
        for (const auto& entry : byDate) {
            low = std::min(low, entry.first);
            high = std::max(high, entry.first);
        }
        // Position 0 sorts before the other entries of the first date, so none of them is missed.
        // The walk ends after the last grid date, and dates in between that are not in the grid
        // are skipped by the lookup.
        const auto from = std::ranges::lower_bound(due.byDate, std::pair{low, std::size_t(0)});
        for (auto at = from; at != due.byDate.end() && at->first <= high; ++at) {
            if (const auto found = byDate.find(at->first); found != byDate.end())
                items[found->second].push_back(records[at->second]);
        }
    }
    // Null means the session lies outside the grid. The loop below dereferences the result without
    // a test, relying on the same check having been passed as the filter.
    const auto gridDays = [&byKey](const JSONValue& session) -> const std::vector<std::size_t>* {
        if (!session.isObject()) return nullptr;
        const auto key = record::text(session["dayKey"]);
        if (!key) return nullptr;
        const auto found = byKey.find(*key);
        return found == byKey.end() ? nullptr : &found->second;
    };
    for (const JSONValue& session : PlannerLogic::livePlanSessions(
             data, [&due](JS::Operand id) { return due.isAssignmentId(id); },
             [&](const JSONValue& s) { return gridDays(s) != nullptr; })) {
        // A session goes to every day that shares its key.
        for (const std::size_t i : *gridDays(session)) sessions[i].push_back(session);
    }
    std::vector<MonthCell> cells;
    cells.reserve(days.size());
    for (std::size_t i = 0; i < days.size(); ++i) {
        cells.push_back(cellOf(days[i].date, days[i].other, sel, heatmap, items[i], byStart(std::move(sessions[i])),
                               data, context));
    }
    return cells;
}

std::vector<WeekDay> week(std::int64_t offset, std::optional<double> sel, const PlannerData& data,
                          const PlannerContext& context) {
    const JSDate& dates = context.dates;
    // Names and days both start from the week start setting, so one index serves both.
    const std::vector<std::string> names = weekdayNames(data);
    const std::vector<double> days = weekDays(calWeekStart(offset, data, context), dates);
    std::vector<WeekDay> strip;
    for (std::size_t i = 0; i < days.size(); ++i) {
        const double t = days[i];
        WeekDay day{t,
                    dates.dayKey(t),
                    names[i],
                    dayNumberOf(t, dates),
                    sameDay(t, context.now(), dates),
                    sel && sameDay(t, *sel, dates),
                    {},
                    {}};
        // Completed items stay in their place by due time here, unlike in the day view, which puts
        // them last.
        for (const JSONValue& item : detailItems(t, data, dates)) day.events.push_back(pill(item, data));
        for (const JSONValue& session : planSessionsFor(day.key, data)) day.study.push_back(study(session, data));
        strip.push_back(std::move(day));
    }
    return strip;
}

}  // namespace morvane::CalendarLogic
