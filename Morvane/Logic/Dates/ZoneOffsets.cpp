#include "Morvane/Logic/Dates/ZoneOffsets.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include <unicode/basictz.h>
#include <unicode/timezone.h>
#include <unicode/tzrule.h>
#include <unicode/tztrans.h>

#include "Morvane/ICUSupport.h"
#include "Morvane/Logic/Dates/GregorianDays.h"

namespace morvane {
namespace {

// 400 Gregorian years: dates and weekdays repeat, and so do the zone rules written in them.
constexpr double kCycleMs = double(gregorian::kDaysPerEra) * gregorian::kMsPerDayDouble;
constexpr double kTableEndMs = double(gregorian::daysFromCivil(2600, 1, 1)) * gregorian::kMsPerDayDouble;
// Wall times this far before the table's end cannot be governed by an untabled transition:
// no zone is more than a day away from UTC.
constexpr double kWallTableEndMs = kTableEndMs - 2 * gregorian::kMsPerDayDouble;
constexpr double kStretchMs = 34359738368.0;  // 2^35 ms, about a year
// Beyond this many stretches (a zone with changes hundreds of thousands of years apart) the
// index is not built and lookups search the points instead.
constexpr double kMaxStretches = 1 << 16;

double clampToLimit(double t) {
    return std::clamp(t, -ZoneOffsets::kLimitMs, ZoneOffsets::kLimitMs);
}

// Moves x by whole cycles into the last cycle before `end`.
double intoLastCycle(double x, double end) {
    const double x0 = std::min(x, ZoneOffsets::kLimitMs);
    return x0 - std::floor((x0 - (end - kCycleMs)) / kCycleMs) * kCycleMs;
}

std::int32_t totalOffset(const icu::TimeZoneRule* rule) {
    return rule->getRawOffset() + rule->getDSTSavings();
}

}  // namespace

std::shared_ptr<const ZoneOffsets> ZoneOffsets::of(const icu::TimeZone& zone) {
    static std::mutex mutex;
    static std::vector<std::shared_ptr<const ZoneOffsets>> known;
    const std::lock_guard lock(mutex);
    for (const auto& offsets : known) {
        if (offsets->zone() == zone) return offsets;
    }
    known.push_back(std::make_shared<const ZoneOffsets>(std::unique_ptr<icu::TimeZone>(zone.clone())));
    return known.back();
}

ZoneOffsets::~ZoneOffsets() = default;

ZoneOffsets::ZoneOffsets(std::unique_ptr<icu::TimeZone> zone) : zone_(std::move(zone)) {
    basic_ = dynamic_cast<const icu::BasicTimeZone*>(zone_.get());
    if (basic_) buildTable();
}

void ZoneOffsets::buildTable() {
    struct Change {
        double at;
        std::int32_t before, after;
    };
    // One cycle past the table's end, to see whether the zone repeats.
    std::vector<Change> changes;
    icu::TimeZoneTransition transition;
    for (double base = -kLimitMs; basic_->getNextTransition(base, false, transition);) {
        base = transition.getTime();
        if (base >= kTableEndMs + kCycleMs) break;
        const std::int32_t before = totalOffset(transition.getFrom()), after = totalOffset(transition.getTo());
        if (before != after) changes.push_back({base, before, after});  // else only a name changed
    }
    auto firstFrom = [&](double t) {
        return std::lower_bound(changes.begin(), changes.end(), t, [](const Change& c, double x) { return c.at < x; });
    };
    const auto lastCycle = firstFrom(kTableEndMs - kCycleMs), end = firstFrom(kTableEndMs);
    const bool repeats =
        end - lastCycle == changes.end() - end && std::equal(lastCycle, end, end, [](const Change& a, const Change& b) {
            return b.at - a.at == kCycleMs && a.before == b.before && a.after == b.after;
        });
    changes.erase(end, changes.end());

    initialOffset_ = changes.empty() ? icuAtInstant(0) : changes.front().before;
    for (const Change& c : changes) {
        instants_.add(c.at, c.after);
        wallTimes_.add(c.at + std::max(c.before, c.after), c.after);
    }
    // Zone data has never had two changes closer than their offset change, which would put the
    // wall-time switches out of order; a zone that did keeps ICU's answers.
    tabled_ = wallTimes_.isSorted();
    periodic_ = tabled_ && repeats;
    instants_.buildIndex();
    wallTimes_.buildIndex();
}

bool ZoneOffsets::Steps::isSorted() const {
    return std::is_sorted(points_.begin(), points_.end());
}

void ZoneOffsets::Steps::buildIndex() {
    if (points_.empty()) return;
    origin_ = std::floor(points_.front() / kStretchMs) * kStretchMs;
    const double stretches = (points_.back() - origin_) / kStretchMs + 1;
    if (stretches > kMaxStretches) return;
    firstIn_.resize(std::size_t(stretches));
    std::size_t i = 0;
    for (std::size_t s = 0; s < firstIn_.size(); ++s) {
        while (i < points_.size() && points_[i] < origin_ + double(s) * kStretchMs) ++i;
        firstIn_[s] = std::uint32_t(i);
    }
}

std::int32_t ZoneOffsets::Steps::lookup(double x, std::int32_t initial) const {
    if (points_.empty() || !(x >= points_.front())) return initial;
    std::size_t i = 0;
    if (!firstIn_.empty()) {
        const double stretch = std::min((x - origin_) / kStretchMs, double(firstIn_.size() - 1));
        for (i = firstIn_[std::size_t(stretch)]; i < points_.size() && points_[i] <= x;) ++i;
    } else {
        i = std::size_t(std::upper_bound(points_.begin(), points_.end(), x) - points_.begin());
    }
    return after_[i - 1];
}

std::int32_t ZoneOffsets::atInstant(double utc) const {
    if (tabled_ && utc < kTableEndMs) return instants_.lookup(utc, initialOffset_);
    if (periodic_ && utc >= kTableEndMs) return instants_.lookup(intoLastCycle(utc, kTableEndMs), initialOffset_);
    return icuAtInstant(utc);
}

std::int32_t ZoneOffsets::forWallTime(double wall) const {
    if (tabled_ && wall < kWallTableEndMs) return wallTimes_.lookup(wall, initialOffset_);
    if (periodic_ && wall >= kWallTableEndMs) {
        return wallTimes_.lookup(intoLastCycle(wall, kWallTableEndMs), initialOffset_);
    }
    return icuForWallTime(wall);
}

std::int32_t ZoneOffsets::icuAtInstant(double utc) const {
    std::int32_t raw = 0, dst = 0;
    UErrorCode status = U_ZERO_ERROR;
    zone_->getOffset(clampToLimit(utc), false, raw, dst, status);
    icusupport::check(status, "read a zone's offset at an instant");
    return raw + dst;
}

std::int32_t ZoneOffsets::icuForWallTime(double wall) const {
    std::int32_t raw = 0, dst = 0;
    UErrorCode status = U_ZERO_ERROR;
    if (basic_) {
        basic_->getOffsetFromLocal(clampToLimit(wall), UCAL_TZ_LOCAL_FORMER, UCAL_TZ_LOCAL_FORMER, raw, dst, status);
    } else {
        zone_->getOffset(clampToLimit(wall), true, raw, dst, status);  // the zone's own reading
    }
    icusupport::check(status, "read a zone's offset at a wall time");
    return raw + dst;
}

}  // namespace morvane
