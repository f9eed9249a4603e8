#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <unicode/basictz.h>
#include <unicode/timezone.h>

namespace morvane {

// A time zone's offsets from UTC, exactly as ICU's zone data gives them, looked up in constant
// time. ICU scans its transitions linearly and works out the dates of its final rule on every
// call; here the transitions up to 2600 sit in a table with an index by year, and a later instant
// is read 400 years (one whole cycle of the Gregorian calendar) earlier, once the table has shown
// that the zone repeats over a cycle. A zone that does not repeat is asked through ICU beyond 2600.
// An instance never changes after construction and is shared by every thread and every JSDate
// of its zone.
class ZoneOffsets {
public:
    // ICU's zone and calendar arithmetic holds years in 32 bits and stops near ±1.8e17 ms
    // (about 5.8 million years); lookups beyond take the offset at this limit.
    static constexpr double kLimitMs = 1.8e17;

    // The shared instance for zones equal to `zone` (same identifier and rules); the first call
    // for a zone builds its table.
    [[nodiscard]] static std::shared_ptr<const ZoneOffsets> of(const icu::TimeZone& zone);

    [[nodiscard]] const icu::TimeZone& zone() const { return *zone_; }

    // Milliseconds that local wall time is ahead of UTC at the instant `utc`.
    [[nodiscard]] std::int32_t atInstant(double utc) const;

    // Milliseconds to subtract from the local wall time `wall` to get its instant. Inside a gap
    // the offset before the transition applies, so 02:30 on a night that jumps from 02:00 to
    // 03:00 lands on 03:30; inside an overlap the earlier instant wins.
    [[nodiscard]] std::int32_t forWallTime(double wall) const;

    explicit ZoneOffsets(std::unique_ptr<icu::TimeZone> zone);

private:
    // Sorted change points (instants, or wall times from which the new offset reads) with an
    // index of the first point in each stretch of 2^35 ms (about a year).
    class Steps {
    public:
        void add(double point, std::int32_t after) {
            points_.push_back(point);
            after_.push_back(after);
        }
        [[nodiscard]] bool isSorted() const;
        void buildIndex();
        // The offset after the last point at or before x; `initial` before the first point.
        [[nodiscard]] std::int32_t lookup(double x, std::int32_t initial) const;

    private:
        std::vector<double> points_;
        std::vector<std::int32_t> after_;
        double origin_ = 0;                   // start of the first stretch
        std::vector<std::uint32_t> firstIn_;  // per stretch: index of its first point
    };

    std::unique_ptr<const icu::TimeZone> zone_;
    const icu::BasicTimeZone* basic_ = nullptr;  // zone_ itself, when ICU knows its transitions
    Steps instants_;
    Steps wallTimes_;
    std::int32_t initialOffset_ = 0;  // before the first transition
    bool tabled_ = false;             // whether the table answers before 2600
    bool periodic_ = false;           // whether it also answers after 2600, a cycle earlier

    void buildTable();
    [[nodiscard]] std::int32_t icuAtInstant(double utc) const;
    [[nodiscard]] std::int32_t icuForWallTime(double wall) const;
};

}  // namespace morvane
