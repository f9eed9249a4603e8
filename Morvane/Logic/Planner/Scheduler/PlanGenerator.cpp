/*
 * Builds a new plan by handing out the free minutes of a few days to open assignments, one after
 * another. run() first prepares the days, then turns the assignments into sorted items, places
 * each item and finally cleans up and assembles the result. Placement works on shared state: each
 * new session shrinks its day's free blocks and raises its used minutes, so an item only gets what
 * the items before it left. The steps of run() must therefore keep their order. Minutes that find
 * no place go to the unplaced list with a diagnosis.
 */
#include "Morvane/Logic/Planner/Scheduler/PlanGenerator.h"

#include <algorithm>
#include <cmath>

#include "Morvane/JSON/JSStableSort.h"
#include "Morvane/Logic/Dates/GregorianDays.h"
#include "Morvane/Logic/Estimates.h"
#include "Morvane/Logic/Planner/Availability/PlanAvailability.h"
#include "Morvane/Logic/Planner/PlanSupport/PlanData.h"
#include "Morvane/Logic/Planner/PlanSupport/PlanJS.h"
#include "Morvane/Logic/Planner/Scheduler/SessionCounts.h"
#include "Morvane/Logic/Planner/Scheduler/ShortSessions.h"
#include "Morvane/Logic/PlannerLogic.h"
#include "Morvane/Model/RecordReading.h"

namespace morvane::PlanScheduler {
namespace {

constexpr double kMaxHorizon = 14;
constexpr double kDefaultHorizon = 7;
constexpr double kMaxLead = 60;
// Each fill places at most one session per day per round; a bound keeps odd settings finite.
constexpr int kMaxRounds = 200;

// Lower weights sort first. A value outside the table gets the fallback, which both callers set to
// the table's last weight, so an unknown priority ties with "none" and an unknown type with
// "other".
double weightOf(const JSONValue& assignment, std::string_view field,
                std::initializer_list<std::pair<std::string_view, double>> table, double fallback) {
    const std::string value = JS::toString(assignment[field]);
    for (const auto& [name, weight] : table) {
        if (value == name) return weight;
    }
    return fallback;
}

double priorityWeight(const JSONValue& a) {
    return weightOf(a, "priority", {{"high", 0}, {"medium", 1}, {"low", 2}, {"none", 3}}, 3);
}

double typeWeight(const JSONValue& a) {
    return weightOf(
        a, "type",
        {{"test", 0}, {"quiz", 1}, {"essay", 2}, {"project", 3}, {"homework", 4}, {"assignment", 5}, {"other", 6}}, 6);
}

bool isChain(const JSONValue& a) {
    const auto type = a["type"];
    if (!type || !type->stringValue()) return false;
    return std::ranges::any_of(chainTypes, [&](std::string_view t) { return text::equal(*type->stringValue(), t); });
}

// The first grid minute at or after x: 541 gives 545, while 545 stays 545.
double up5(double x) {
    return std::ceil(x / step) * step;
}

// A day count as a whole number of at most `limit` (the limit when not finite).
std::size_t wholeAtMost(double n, std::size_t limit) {
    if (!std::isfinite(n)) return limit;
    // Cutting the number down to the limit and testing for 0 or less both come before the cast,
    // because a negative or too large double has no defined value as size_t.
    const double bounded = std::min(std::trunc(n), static_cast<double>(limit));
    return bounded <= 0 ? 0 : static_cast<std::size_t>(bounded);
}

}  // namespace

double roundStep(double minutes) {
    // Written as a negation so that NaN also gives 0.
    if (!(minutes > 0)) return 0;
    return PlanJS::max(step, JS::round(minutes / step) * step);
}

JSONObject generate(const Options& options, const PlannerData& data, const PlannerContext& context) {
    return PlanGenerator(options, data, context).run();
}

PlanGenerator::PlanGenerator(const Options& options, const PlannerData& data, const PlannerContext& context)
    : options_(options),
      data_(data),
      context_(context),
      frozen_(context),
      config_(data),
      sessionMin_(config_.sessionMin()),
      sessionMax_(config_.sessionMax()),
      breakMins_(config_.breakMins()),
      dailyCap_(config_.dailyCapMins()) {}

JSONObject PlanGenerator::run() {
    const JSDate& dates = context_.dates;
    // Step 1: the horizon and today.
    double h = options_.horizonDays.value_or(0);
    if (h == 0 || std::isnan(h)) h = config_.horizonDays();
    if (h == 0 || std::isnan(h)) h = kDefaultHorizon;
    // At least one day and at most kMaxHorizon: a setting of 30 gives 14, and a negative one gives
    // 1.
    horizon_ = PlanJS::max(1, PlanJS::min(kMaxHorizon, h));
    const double now = context_.now();
    // The reading is captured by value, so today_ and the free time left today rest on the same
    // moment even when midnight passes during the run.
    frozen_.now = [now] { return now; };
    today_ = dates.startOfDay(now);

    // Step 2: kept sessions of existing assignments, their minutes and days per assignment.
    for (const JSONValue& s : options_.keep) {
        // A session whose assignment is gone is dropped altogether: it blocks no time and does not
        // reach the new plan.
        if (!asgnValue(data_, s["assignmentId"])) continue;
        kept_.push_back(s);
        const JS::Key id(s["assignmentId"], 0);
        const double before = PlanJS::orElse(keptMinutes_[id], [] { return 0; });
        keptMinutes_[id] = before + (JS::truthy(s["minutes"]) ? JS::toNumber(s["minutes"]) : 0);
        keptDays_[id].emplace(s["dayKey"], 0);
    }

    // Step 3: the days, their free time less the kept sessions with a break around each.
    const PlanAvailability::CalendarEvents events(data_, dates);
    // A fractional horizon is rounded up: 2.5 gives days 0, 1 and 2. Since horizon_ is at least 1,
    // there is always a first day, which days_.back() below and the fallback to index 0 in
    // placeItem and placeStep rely on.
    for (double d = 0; d < horizon_; ++d) {
        Day day;
        day.date = dates.addDays(today_, static_cast<std::int64_t>(d));
        day.key = dates.dayKey(day.date);
        std::vector<PlanBlock> keptBlocks;
        for (const JSONValue& s : kept_) {
            if (record::isText(s["dayKey"], day.key)) {
                keptBlocks.push_back({JS::toNumber(s["start"]), JS::toNumber(s["end"]), std::nullopt});
                // The cap is charged with the span on the clock, not with "minutes": joined
                // sittings from 540 to 600 that hold 50 minutes of work use up 60.
                day.used += keptBlocks.back().e - keptBlocks.back().s;
            }
        }
        day.free = PlanAvailability::subtractBusy(
            PlanAvailability::freeIntervalsFor(day.date, d == 0, data_, frozen_, events), keptBlocks, breakMins_);
        day.freeOrig = day.free;
        day.cap = dailyCap_;
        days_.push_back(std::move(day));
    }
    lastDate_ = days_.back().date;

    // Step 4: how far ahead tests and other chains are prepared.
    const double testLead = PlanJS::orElse(config_.testLeadDays(), [&] { return horizon_; });
    // The lead may reach past the horizon. Chain work due between lastDate_ and leadEnd_ is then
    // started early, with only a share of its minutes.
    lead_ = PlanJS::max(1, PlanJS::min(kMaxLead, testLead));
    leadEnd_ = dates.addDays(today_, std::isfinite(lead_) ? static_cast<std::int64_t>(lead_) : 0);

    // Steps 5 and 6: the candidates and their items.
    JSONValue::Array open;
    for (const JSONValue& a : assignmentList(data_)) {
        if (!JS::truthy(a["completed"])) open.push_back(a);
    }
    const Estimates::Index estimates(data_);
    for (const JSONValue& a : PlannerLogic::visible(open, dates)) {
        const double due = dates.startOfDay(dates.timeOf(a["dueDate"]));
        // Written as a negation so that a NaN due date, which fails both comparisons, is skipped.
        if (!(due <= lastDate_ || (isChain(a) && due <= leadEnd_))) continue;
        // An assignment that others name in "studyFor" is not planned itself; its work is planned
        // through those study steps, which placeStep handles.
        if (estimates.hasStudyPlan(a) || JS::truthy(a["inClass"])) continue;
        if (options_.only) {
            const auto id = a["id"];
            if (!id || !id->stringValue() || !options_.only->contains(*id->stringValue())) continue;
        }
        double work = estimates.minutes(a) - (Estimates::done(a) + estimates.sessionDone(a));
        // More done than estimated, or a NaN anywhere in the sum, counts as no work left.
        if (!(work >= 0)) work = 0;
        const double kept = PlanJS::orElse(
            [&] {
                const auto found = keptMinutes_.find(JS::Key(a["id"], 0));
                return found == keptMinutes_.end() ? 0.0 : found->second;
            }(),
            [] { return 0; });
        // Rounding absorbs a change of the clocks: a day of 23 hours is 0.96 of a normal one and
        // still counts as 1.
        const double totalDays = PlanJS::max(1, JS::round((due - today_) / gregorian::kMsPerDayDouble));
        const double windowDays =
            PlanJS::max(1, JS::round((PlanJS::min(due, lastDate_) - today_) / gregorian::kMsPerDayDouble));
        // The share stays below 1 only for work due after the last day. With 7 days planned and a
        // test due in 10, windowDays is 6 and totalDays 10, so of 200 minutes of work 120 belong
        // to this plan; 30 kept minutes leave 90 to place.
        const double share = PlanJS::min(1, windowDays / totalDays);
        const double remaining = roundStep(PlanJS::max(0, share * work - kept));
        if (remaining > 0) items_.push_back({a, JS::toString(a["id"]), due, remaining});
    }

    // Step 7: earlier due days, higher priority, tests first, then more work first.
    items_ = jsStableSorted(items_, [](const Item& x, const Item& y) {
        // The first difference that is neither 0 nor NaN decides. On the same due day and with
        // equal priority, a test (0) goes before an essay (2). The last difference is turned round
        // to put more work first, and full ties keep their order because the sort is stable.
        for (const double d : {x.due - y.due, priorityWeight(x.a) - priorityWeight(y.a),
                               typeWeight(x.a) - typeWeight(y.a), y.remaining - x.remaining}) {
            if (d != 0 && !std::isnan(d)) return d;
        }
        return 0.0;
    });

    // Step 8: placement, each item completely before the next.
    for (Item& item : items_) {
        if (JS::truthy(item.a["studyFor"])) {
            placeStep(item);
        } else {
            placeItem(item);
        }
    }

    // Step 9: short sessions grow into a neighbour or give their minutes back.
    absorbShortSessions(sessions_, days_, config_);
    dropFragments(sessions_, days_, items_, unplaced_, config_);

    // Step 10: assembly.
    JSONValue::Array sessions = mergeSittings(sessions_, breakMins_);
    sessions.insert(sessions.end(), kept_.begin(), kept_.end());
    sessions = sortedSessions(sessions);
    JSONObject stats{{"keptCount", static_cast<double>(kept_.size())},
                     {"totalMins", totalMinutes(sessions)},
                     {"dayCount", dayCount(sessions)}};
    return JSONObject{{"generatedAt", JSDate::isoString(context_.now())},
                      {"horizonDays", horizon_},
                      {"sessions", JSONValue(std::move(sessions))},
                      {"unplaced", JSONValue(unplaced_)},
                      {"stats", JSONValue(std::move(stats))}};
}

// Chooses the days for an item and calls fill up to three times with wider choices: the days
// nearest the due day, then all candidate days, then also the days that already hold a kept
// session of this assignment. What is still left after that is listed as unplaced.
void PlanGenerator::placeItem(Item& item) {
    std::vector<std::size_t> allowed;
    for (std::size_t i = 0; i < days_.size(); ++i) {
        // The due day itself is excluded: work due on day 3 may use days 0, 1 and 2.
        if (days_[i].date < item.due) allowed.push_back(i);
    }
    if (allowed.empty()) allowed.push_back(0);  // due today or overdue: today alone

    std::vector<std::size_t> cand = allowed;
    bool fresh = false;
    if (const auto keptDays = keptDays_.find(JS::Key(item.a["id"], 0)); keptDays != keptDays_.end()) {
        cand.clear();
        for (const std::size_t i : allowed) {
            if (!keptDays->second.contains(JS::Key(JSONValue(days_[i].key), 0))) cand.push_back(i);
        }
        // Set only when kept days were left out and other days remain; otherwise the third pass
        // would repeat the second.
        fresh = !cand.empty();
        if (cand.empty()) cand = allowed;
    }

    const bool chain = isChain(item.a);
    const double candCount = static_cast<double>(cand.size());
    // Work that is no chain and fits under one day's cap aims at a single day, and everything else
    // may spread over all candidates.
    const double spread = (chain || item.remaining > dailyCap_) ? candCount : 1;
    double n = PlanJS::max(1, PlanJS::min(spread, JS::ceil(item.remaining / sessionMax_)));
    // A chain uses as many days as it can with sessions of at least the minimum length. For 200
    // minutes, sessions of 25 to 50, 5 candidates and a lead of 7, the line above gives 4 days and
    // this one min(7, 5, 8, 5) = 5.
    if (chain) n = PlanJS::max(n, PlanJS::min(lead_, candCount, std::floor(item.remaining / sessionMin_), spread));
    n = PlanJS::max(1, n);
    const std::size_t use = wholeAtMost(n, cand.size());

    // Candidates are in date order, so the last ones are the closest to the due day.
    fill(item, std::vector<std::size_t>(cand.end() - static_cast<std::ptrdiff_t>(use), cand.end()), chain && n > 1);
    if (item.remaining > 0) fill(item, cand, false);
    if (item.remaining > 0 && fresh) fill(item, allowed, false);
    if (item.remaining > 0) {
        unplaced_.push_back(unplacedEntry(item.a, item.remaining, whyUnplaced(item, allowed, true)));
    }
}

// Places sessions round by round, with at most one per day in each round, until the item is done
// or a round places nothing. It lowers item.remaining and changes the days directly, so a later
// call goes on from there.
void PlanGenerator::fill(Item& item, const std::vector<std::size_t>& dayIndices, bool chain) {
    double per = 0;
    if (chain && dayIndices.size() >= 2) {
        // An even share for each day, held within the session limits: 200 minutes over 5 days give
        // 40. When per stays 0, the length falls back to sessionMax_ below.
        per = PlanJS::max(sessionMin_,
                          PlanJS::min(sessionMax_, roundStep(item.remaining / static_cast<double>(dayIndices.size()))));
    }
    for (int round = 0; round < kMaxRounds && item.remaining > 0; ++round) {
        if (dayIndices.empty()) return;
        // Sorted anew each round because used has changed. The least used day comes first, and
        // equal days keep the given order.
        const std::vector<std::size_t> order =
            jsStableSorted(dayIndices, [&](std::size_t a, std::size_t b) { return days_[a].used - days_[b].used; });
        bool placed = false;
        for (const std::size_t index : order) {
            if (!(item.remaining > 0)) break;
            Day& d = days_[index];
            const double room = PlanJS::max(0, d.cap - d.used);
            if (!(room > 0)) continue;
            const double minLen = PlanJS::min(sessionMin_, item.remaining);
            const auto block =
                std::ranges::find_if(d.free, [&](const PlanBlock& b) { return b.e - up5(b.s) >= minLen; });
            if (block == d.free.end()) continue;
            block->s = up5(block->s);
            double len = PlanJS::min(PlanJS::orElse(per, [&] { return sessionMax_; }), room, item.remaining,
                                     block->e - block->s);
            if (!(len > 0)) continue;
            const double rest = item.remaining - len;
            // With sessions of 25 to 50 and 60 minutes remaining, a session of 50 would leave 10.
            // If the day and the block have room, the session takes all 60, which is within the
            // limit of 75.
            if (rest > 0 && rest < sessionMin_) {
                // The rest would be a sliver: take it along when the session stays near its size.
                const double alt = PlanJS::min(item.remaining, room, block->e - block->s);
                if (alt <= sessionMax_ + sessionMin_) len = alt;
            }
            // A length cut by the cap or the block may be off the grid and is rounded down, 47 to
            // 45. A length that finishes the item needs no rounding, as remaining starts on the
            // grid and stays there.
            if (len != item.remaining) len = std::floor(len / step) * step;
            // Checked again because rounding may have made the session too short; a short one is
            // accepted only when it finishes the item.
            if (!(len > 0) || (len < sessionMin_ && item.remaining > len)) continue;
            newSession(item.a, d, block->s, len);
            d.used += len;
            item.remaining -= len;
            // The break is taken from the front of the block. After a session from 540 to 590 and
            // a break of 10, a block ending at 620 keeps 20 minutes, and with a minimum of 25 it
            // is removed. The iterator is invalid after the erase.
            block->s = block->s + len + breakMins_;
            if (block->e - block->s < sessionMin_) d.free.erase(block);
            placed = true;
        }
        // Nothing changed in this round, so another would fail in the same way.
        if (!placed) return;
    }
}

// Places a study step whole, in one session on its due day, or lists it as unplaced; it is never
// split or moved to another day of the horizon. An overdue step goes on today. The daily cap is
// not consulted, but the minutes count towards used and so leave less for later items.
void PlanGenerator::placeStep(Item& item) {
    // A kept session of this step means it already has its place.
    if (keptMinutes_.contains(JS::Key(item.a["id"], 0))) return;
    auto index = dayIndex(days_, JSONValue(context_.dates.dayKey(item.due)));
    if (!index) {
        if (!(item.due < today_)) return;  // beyond the horizon: neither placed nor listed
        index = 0;
    }
    Day& day = days_[*index];
    const auto block =
        std::ranges::find_if(day.free, [&](const PlanBlock& b) { return b.e - up5(b.s) >= item.remaining; });
    if (block == day.free.end()) {
        unplaced_.push_back(unplacedEntry(item.a, item.remaining, whyUnplaced(item, {*index}, false)));
        return;
    }
    block->s = up5(block->s);
    const double minutes = item.remaining;
    newSession(item.a, day, block->s, minutes);
    day.used += minutes;
    item.remaining = 0;
    block->s = block->s + minutes + breakMins_;
    if (block->e - block->s < sessionMin_) day.free.erase(block);
}

// Only appends the session. The caller updates the day's used minutes, its free block and the
// item's remaining minutes.
void PlanGenerator::newSession(const JSONValue& assignment, Day& day, double start, double minutes) {
    JSONObject session{{"id", context_.newId()}};
    for (const char* key : {"assignmentId", "classId", "title", "type"}) {
        session.set(key, assignment[std::string_view(key) == "assignmentId" ? "id" : key]);
    }
    session.set("dayKey", day.key);
    session.set("start", start);
    session.set("end", start + minutes);
    session.set("minutes", minutes);
    sessions_.push_back(JSONValue(std::move(session)));
}

JSONObject PlanGenerator::whyUnplaced(const Item& item, const std::vector<std::size_t>& dayIndices,
                                      bool afterPasses) const {
    double usable = 0, capSum = 0, roomLeft = 0;
    for (const std::size_t i : dayIndices) {
        const Day& d = days_[i];
        const double capRoom = PlanJS::max(0, d.cap - d.used);
        double freeMins = 0;
        for (const PlanBlock& b : d.free) freeMins += b.e - b.s > 0 ? b.e - b.s : 0;
        // Each day offers the smaller of its cap room and its free time: 60 minutes under the cap
        // with 20 free count as 20.
        usable += PlanJS::min(capRoom, freeMins);
        capSum += capRoom;
        roomLeft += freeMins;
    }
    const bool capFull = !(capSum > 0);
    const double dueDays = JS::round((item.due - today_) / gregorian::kMsPerDayDouble);
    const double minPiece = PlanJS::min(sessionMin_, item.remaining);
    JSONValue suggest;
    for (const Day& d : days_) {
        // Suggests the first day after today with cap room for all remaining minutes and one free
        // stretch for the smallest piece. The due day plays no part, so the suggestion may lie
        // after it.
        if (!(text::compareUTF16(d.key, days_.front().key) > 0) || !(d.cap - d.used >= item.remaining)) continue;
        if (std::ranges::any_of(d.free, [&](const PlanBlock& b) { return b.e - b.s >= minPiece; })) {
            suggest = JSONValue(d.key);
            break;
        }
    }
    const char* code = "tight";
    // The first match wins, so a due day that is past or too near hides a full cap. With a
    // smallest piece of 25, 20 usable minutes give "windows", while 40 usable minutes for 90
    // remaining stay "tight".
    if (dueDays < 0) {
        code = "past";
    } else if (dueDays == 0 || (afterPasses && dueDays <= 1)) {
        code = "today";
    } else if (capFull && usable <= 0) {
        code = "cap";
    } else if (minPiece > usable) {
        code = "windows";
    }
    return JSONObject{{"code", code}, {"dueDays", dueDays}, {"roomLeft", roomLeft}, {"suggest", suggest}};
}

JSONObject PlanGenerator::unplacedEntry(const JSONValue& assignment, double minutes, const JSONObject& diagnosis) {
    JSONObject entry{{"assignment", assignment}, {"minutes", minutes}};
    for (const auto& [key, value] : diagnosis) entry.set(key, value);
    return entry;
}

}  // namespace morvane::PlanScheduler
