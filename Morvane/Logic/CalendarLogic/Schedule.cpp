/*
 * Builds the week schedule from feed periods and planned sessions. Each day's blocks are collected
 * and given lanes first; then one hour range is found over all seven days, and only then are
 * blocks turned into pixels, since their tops depend on where that range begins. Totals are summed
 * in the same pass as the placing. Minutes from midnight are the common unit until that last step.
 */
#include "Morvane/Logic/CalendarLogic/Schedule.h"

#include <cmath>
#include <limits>
#include <map>

#include "Morvane/JSON/JSNumber.h"
#include "Morvane/JSON/JSStableSort.h"
#include "Morvane/Logic/CalendarLogic/CalendarGrid.h"
#include "Morvane/Logic/CalendarLogic/ScheduleFeeds.h"
#include "Morvane/Logic/ICS/ICSText.h"
#include "Morvane/Logic/PlannerSettings.h"
#include "Morvane/Model/RecordReading.h"

namespace morvane::CalendarLogic {
namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
// The range always shows 8:00 and at least seven hours; without blocks, 8:00 to 15:00.
constexpr double kEarliestShown = 480;
constexpr double kEmptyEnd = 900;
constexpr double kShortestRange = 420;
// At 1.1 px a minute a 10 minute block would be 11 - 2 = 9 px high; it is drawn 18 px high
// instead.
constexpr double kMinHeight = 18;
// Used twice: taken off a block's bottom edge, and kept free above the next block of the lane.
constexpr double kGap = 2;

// The colour stays unset when no class is found or the class has no truthy colour. "minutes" is
// kept as stored, not made a number, because the week's total adds it by JavaScript's rules.
Block studyBlock(const JSONValue& session, const PlannerData& data) {
    Block block;
    block.kind = Block::Kind::study;
    block.s = JS::toNumber(session["start"]);
    block.e = JS::toNumber(session["end"]);
    block.title = esc(session["title"]);
    const auto cls = ICS::findClass(session["classId"], data);
    if (cls && JS::truthy((*cls)["color"])) block.color = JS::toString((*cls)["color"]);
    block.done = JS::truthy(session["done"]);
    block.sessionId = JS::toString(session["id"]);
    block.assignmentId = JS::toString(session["assignmentId"]);
    if (const auto minutes = session["minutes"]) block.minutes = *minutes;
    return block;
}

// Each block gets its pixel top and height; a lane's next block starts at least 2 px below the
// previous one of that lane number, even when that pushes it below its own start.
void place(std::vector<Block>& blocks, double lo) {
    // Indices are sorted instead of the blocks, so the caller's order stays as scheduleLanes left
    // it.
    std::vector<std::size_t> order(blocks.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    order = jsStableSorted(order, [&](std::size_t a, std::size_t b) { return blocks[a].s - blocks[b].s; });
    // Kept by lane number for the whole day, not for one overlap group, so a short block made
    // taller also pushes down a block of a later group.
    std::map<std::int64_t, double> laneBottoms;
    for (const std::size_t i : order) {
        Block& b = blocks[i];
        const double top = (b.s - lo) * Schedule::px;
        const double bottom = (b.e - lo) * Schedule::px - kGap;
        const auto below = laneBottoms.find(b.lane);
        const double prev = below == laneBottoms.end() ? -kInfinity : below->second + kGap;
        // With lo 480, a block 480 to 490 in lane 0 has y 0 and h 18. One from 490 to 520 in that
        // lane would start at 11, but gets y 20; its bottom stays at 42, so h is 22.
        b.y = JS::max(top, prev);
        const double height = bottom - b.y;
        // std::max(kMinHeight, NaN) would give 18, so NaN needs its own branch to stay visible in
        // h.
        b.h = std::isnan(height) ? kNaN : std::max(kMinHeight, height);
        laneBottoms[b.lane] = b.y + b.h;
    }
}

}  // namespace

// Only the first two pieces count, so "9:30:15" gives 570. A piece that is not a number counts as
// 0, and the result is not limited to one day.
double toMin(JS::Operand value) {
    const ICS::Units units = text::toUTF16(JS::toString(value));
    const std::vector<ICS::Slice> pieces = ICS::split(units, u':');
    const double h = JS::stringToNumber(text::fromUTF16(pieces[0]));
    const double m = pieces.size() > 1 ? JS::stringToNumber(text::fromUTF16(pieces[1])) : 0;
    return (h == 0 || std::isnan(h) ? 0 : h) * 60 + (m == 0 || std::isnan(m) ? 0 : m);
}

std::vector<Block> scheduleLanes(std::vector<Block> blocks) {
    blocks = jsStableSorted(blocks, [](const Block& a, const Block& b) {
        const double byStart = a.s - b.s;
        // Equal or incomparable starts fall back to the later end first, which puts a long block
        // to the left of the shorter ones it covers.
        return byStart == 0 || std::isnan(byStart) ? b.e - a.e : byStart;
    });
    std::size_t groupStart = 0;
    // Gives lanes to the blocks from groupStart up to groupEnd, then starts the next group there.
    // Blocks 540-600, 550-580 and 580-620 form one group: the third finds lane 0 busy until 600
    // but lane 1 free at 580, so the lanes are 0, 1, 1 and each block gets lanes 2.
    const auto close = [&](std::size_t groupEnd) {
        std::vector<double> laneEnds;
        for (std::size_t i = groupStart; i < groupEnd; ++i) {
            std::size_t lane = 0;
            while (lane < laneEnds.size() && !(laneEnds[lane] <= blocks[i].s)) ++lane;
            if (lane == laneEnds.size()) laneEnds.push_back(0);
            laneEnds[lane] = blocks[i].e;
            blocks[i].lane = static_cast<std::int64_t>(lane);
        }
        // A second pass, because the group's lane count is known only after its last block has a
        // lane.
        for (std::size_t i = groupStart; i < groupEnd; ++i)
            blocks[i].lanes = static_cast<std::int64_t>(laneEnds.size());
        groupStart = groupEnd;
    };
    double end = -1;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        // A block that starts exactly when the group ends opens a new group. The index test keeps
        // an empty group from being closed.
        if (i > groupStart && blocks[i].s >= end) close(i);
        // The latest end so far, not the last block's end: a long early block can outlast the
        // shorter ones after it.
        end = JS::max(end, blocks[i].e);
    }
    // The last group has no following block to close it.
    close(blocks.size());
    return blocks;
}

Schedule schedule(std::int64_t offset, const PlannerData& data, const PlannerContext& context) {
    const JSDate& dates = context.dates;
    const std::vector<std::string> names = weekdayNames(data);
    const std::vector<double> days = weekDays(calWeekStart(offset, data, context), dates);

    std::vector<std::vector<Block>> dayBlocks;
    for (const double t : days) {
        // Periods go in before sessions, so the stable sort keeps a period ahead of a session with
        // the same start and end.
        std::vector<Block> blocks = schedulePeriodsFor(t, data, dates);
        for (const JSONValue& session : planSessionsFor(dates.dayKey(t), data))
            blocks.push_back(studyBlock(session, data));
        dayBlocks.push_back(scheduleLanes(std::move(blocks)));
    }

    double lo0 = kEarliestShown, hi0 = kEmptyEnd;
    bool any = false;
    for (const auto& blocks : dayBlocks) {
        for (const Block& b : blocks) {
            // The first block replaces the defaults instead of widening them.
            lo0 = any ? JS::min(lo0, b.s) : b.s;
            hi0 = any ? JS::max(hi0, b.e) : b.e;
            any = true;
        }
    }
    // Study windows widen the range as well, even on days without blocks; they are looked up by
    // weekday number, not by column.
    const JSONValue::Array windows = PlannerSettings::studyWindows(data);
    for (const double t : days) {
        const auto f = dates.fields(t);
        if (!f || f->weekday >= std::ssize(windows)) continue;
        for (const JSONValue& window : record::elements(record::Property(&windows[f->weekday]))) {
            const double ws = toMin(window["start"]), we = toMin(window["end"]);
            // Empty and reversed windows are dropped.
            if (!(ws < we)) continue;
            lo0 = JS::min(lo0, ws);
            hi0 = JS::max(hi0, we);
        }
    }

    Schedule week;
    // Blocks from 435 to 1000 give 420 to 1020. A single block 600-660 without windows gives 480
    // to 900, as hi is raised to lo + 420; lo must therefore be set before hi.
    week.lo = JS::max(0, std::floor(JS::min(lo0, kEarliestShown) / 60) * 60);
    week.hi = JS::min(std::ceil(JS::max(hi0, week.lo + kShortestRange) / 60) * 60, 1440);
    // Both ends are multiples of 60, so the last mark falls on hi: 480 to 900 gives eight marks.
    for (double mark = week.lo; mark <= week.hi; mark += 60) week.hours.push_back(mark);
    week.studyMinutes = JSONValue(0);
    for (auto& blocks : dayBlocks) {
        for (const Block& b : blocks) {
            if (b.kind == Block::Kind::period) {
                ++week.periods;
                continue;
            }
            ++week.studyCount;
            // A session with missing, zero or empty minutes counts with its block's length.
            const bool stated = b.minutes && JS::truthy(*b.minutes);
            week.studyMinutes = JS::add(week.studyMinutes, stated ? *b.minutes : JSONValue(b.e - b.s));
        }
        place(blocks, week.lo);
    }
    const auto now = dates.fields(context.now());
    week.nowMin = now ? double(now->hour * 60 + now->minute) : kNaN;
    for (std::size_t i = 0; i < days.size(); ++i) {
        const double t = days[i];
        const auto f = dates.fields(t);
        const auto today = dates.fields(context.now());
        const bool isToday = f && today && f->year == today->year && f->month == today->month && f->day == today->day;
        // Moves the blocks out of dayBlocks, so counting and placing must be finished by now. A
        // day without date fields gets 0 for its day number and weekday.
        week.days.push_back(ScheduleDay{t, dates.dayKey(t), names[i], f ? f->day : 0, f ? f->weekday : 0, isToday,
                                        scheduleDayLabelsFor(t, data, dates), std::move(dayBlocks[i])});
    }
    const auto feeds = data["calFeeds"];
    week.hasFeeds = feeds && feeds->arrayValue() && !feeds->arrayValue()->empty();
    return week;
}

}  // namespace morvane::CalendarLogic
