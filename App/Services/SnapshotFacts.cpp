#include "App/Services/SnapshotFacts.h"

#include <unordered_map>
#include <vector>

#include "App/Services/DueDates.h"
#include "Morvane/JSON/Text.h"

namespace talvor {

namespace {

const std::vector<PlannerSnapshot::Item> kNoItems;
const std::vector<PlannerSnapshot::Class> kNoClasses;

}  // namespace

struct SnapshotFacts::Reading {
    std::vector<std::optional<Due>> dues;
    std::unordered_map<std::string, std::string, morvane::text::Hash, morvane::text::Equal> classNames;
};

SnapshotFacts::SnapshotFacts(std::shared_ptr<const icu::TimeZone> zone)
    : zone_(std::move(zone)), reading_(std::make_shared<const Reading>()) {}

SnapshotFacts::SnapshotFacts(const std::optional<PlannerSnapshot>& snapshot, std::shared_ptr<const icu::TimeZone> zone)
    : SnapshotFacts(snapshot ? snapshot->items : kNoItems, snapshot ? snapshot->classes : kNoClasses, std::move(zone)) {
}

SnapshotFacts::SnapshotFacts(const std::vector<PlannerSnapshot::Item>& items,
                             const std::vector<PlannerSnapshot::Class>& classes,
                             std::shared_ptr<const icu::TimeZone> zone)
    : zone_(std::move(zone)) {
    auto reading = std::make_shared<Reading>();
    const DueReader dates(*zone_);
    reading->dues.reserve(items.size());
    for (const PlannerSnapshot::Item& item : items) {
        std::optional<Due>& due = reading->dues.emplace_back();
        if (const auto at = dates.parse(item.dueDate)) due = Due{*at, dates.hasTime(*at)};
    }
    // The first class of an id stays, as a search of the list finds it.
    for (const PlannerSnapshot::Class& c : classes) reading->classNames.emplace(c.id, c.name);
    reading_ = std::move(reading);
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
