#include "App/Services/SnapshotFacts.h"

#include <unordered_map>
#include <vector>

#include "App/Services/DueDates.h"
#include "Morvane/JSON/Text.h"

namespace talvor {

struct SnapshotFacts::Reading {
    std::optional<PlannerSnapshot> snapshot;
    std::vector<std::optional<Due>> dues;
    std::unordered_map<std::string, std::string, morvane::text::Hash, morvane::text::Equal> classNames;
};

SnapshotFacts::SnapshotFacts(std::shared_ptr<const icu::TimeZone> zone)
    : zone_(std::move(zone)), reading_(std::make_shared<const Reading>()) {}

SnapshotFacts::SnapshotFacts(const std::optional<PlannerSnapshot>& snapshot, std::shared_ptr<const icu::TimeZone> zone)
    : zone_(std::move(zone)) {
    // The one copy of a telling, which every consumer that keeps the facts shares.
    auto reading = std::make_shared<Reading>();
    reading->snapshot = snapshot;
    if (reading->snapshot) read(*reading, reading->snapshot->items, reading->snapshot->classes);
    reading_ = std::move(reading);
}

SnapshotFacts::SnapshotFacts(const std::vector<PlannerSnapshot::Item>& items,
                             const std::vector<PlannerSnapshot::Class>& classes,
                             std::shared_ptr<const icu::TimeZone> zone)
    : zone_(std::move(zone)) {
    auto reading = std::make_shared<Reading>();
    read(*reading, items, classes);
    reading_ = std::move(reading);
}

void SnapshotFacts::read(Reading& reading, const std::vector<PlannerSnapshot::Item>& items,
                         const std::vector<PlannerSnapshot::Class>& classes) const {
    const DueReader dates(*zone_);
    reading.dues.reserve(items.size());
    for (const PlannerSnapshot::Item& item : items) {
        std::optional<Due>& due = reading.dues.emplace_back();
        if (const auto at = dates.parse(item.dueDate)) due = Due{*at, dates.hasTime(*at)};
    }
    // The first class of an id stays, as a search of the list finds it.
    for (const PlannerSnapshot::Class& c : classes) reading.classNames.emplace(c.id, c.name);
}

const std::optional<PlannerSnapshot>& SnapshotFacts::snapshot() const {
    return reading_->snapshot;
}

const std::optional<SnapshotFacts::Due>& SnapshotFacts::due(std::size_t index) const {
    static const std::optional<Due> none;
    return index < reading_->dues.size() ? reading_->dues[index] : none;
}

const std::string* SnapshotFacts::className(std::string_view classId) const {
    const auto found = reading_->classNames.find(classId);
    return found == reading_->classNames.end() ? nullptr : &found->second;
}

}  // namespace talvor
