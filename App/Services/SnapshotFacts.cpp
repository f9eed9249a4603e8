/*
 * Reads the due dates and class names of a snapshot into a `Reading` and answers lookups from it.
 * Each constructor fills a mutable `Reading` through `read` and only then stores it as a pointer
 * to const, so copies can share it without seeing it change. A table keyed by due date text spares
 * repeated parsing, within one snapshot and from one to the next.
 */
#include "App/Services/SnapshotFacts.h"

#include <string_view>
#include <unordered_map>
#include <vector>

#include "App/Services/DueDates.h"
#include "Morvane/JSON/Text.h"

namespace talvor {

struct SnapshotFacts::Reading {
    // `dueTexts` keys are views into these texts, so the snapshot must stay unchanged as long as
    // the table is used.
    std::optional<PlannerSnapshot> snapshot;
    // Parallel to `items` and `next`: an item's index is also the index of its due date.
    std::vector<std::optional<Due>> dues, nextDues;
    std::unordered_map<std::string, std::string, morvane::text::Hash, morvane::text::Equal> classNames;
    // Each due date's text once, read, as it stands in `snapshot` (or in the lists read).
    std::unordered_map<std::string_view, std::optional<Due>> dueTexts;
};

// An empty reading instead of a null pointer, so the lookups need no null check.
SnapshotFacts::SnapshotFacts(std::shared_ptr<const icu::TimeZone> zone)
    : zone_(std::move(zone)), reading_(std::make_shared<const Reading>()) {}

SnapshotFacts::SnapshotFacts(const std::optional<PlannerSnapshot>& snapshot, std::shared_ptr<const icu::TimeZone> zone)
    : zone_(std::move(zone)) {
    // The one copy of a telling, which every consumer that keeps the facts shares.
    auto reading = std::make_shared<Reading>();
    // Copied before `read` runs, so that the table's views point into the held copy and not into
    // the caller's snapshot.
    reading->snapshot = snapshot;
    if (const std::optional<PlannerSnapshot>& held = reading->snapshot)
        read(*reading, held->items, held->classes, held->next);
    reading_ = std::move(reading);
}

// Takes no zone of its own: a parsed due date depends on the zone, so reuse is right only within
// the same one. `before` is needed just during the read, since its values are copied and the new
// keys view the new snapshot.
SnapshotFacts::SnapshotFacts(const std::optional<PlannerSnapshot>& snapshot, const SnapshotFacts& before)
    : zone_(before.zone_) {
    auto reading = std::make_shared<Reading>();
    reading->snapshot = snapshot;
    if (const std::optional<PlannerSnapshot>& held = reading->snapshot)
        read(*reading, held->items, held->classes, held->next, before.reading_.get());
    reading_ = std::move(reading);
}

SnapshotFacts::SnapshotFacts(const std::vector<PlannerSnapshot::Item>& items,
                             const std::vector<PlannerSnapshot::Class>& classes,
                             std::shared_ptr<const icu::TimeZone> zone)
    : zone_(std::move(zone)) {
    auto reading = std::make_shared<Reading>();
    // Due dates and names are kept as values and outlive the lists. Facts built later with these
    // as `before` find no texts to reuse and parse their own.
    read(*reading, items, classes, {});
    // Its texts stand in lists it does not hold.
    reading->dueTexts.clear();
    reading_ = std::move(reading);
}

namespace {

using DueTexts = std::unordered_map<std::string_view, std::optional<SnapshotFacts::Due>>;

// Each text is read once, or taken from `before`, read in the same zone.
void readDues(const DueReader& dates, const std::vector<PlannerSnapshot::Item>& items, DueTexts& texts,
              const DueTexts* before, std::vector<std::optional<SnapshotFacts::Due>>& dues) {
    dues.reserve(items.size());
    for (const PlannerSnapshot::Item& item : items) {
        // For the due texts A, B, A the third item finds the first one's entry, so two parses
        // serve three items. A text that does not parse keeps its empty entry and is not tried
        // again either.
        const auto [entry, fresh] = texts.try_emplace(item.dueDate);
        if (fresh) {
            const auto known = before ? before->find(item.dueDate) : DueTexts::const_iterator();
            if (before && known != before->end()) {
                entry->second = known->second;
            } else if (const auto at = dates.parse(item.dueDate)) {
                entry->second = SnapshotFacts::Due{*at, dates.hasTime(*at)};
            }
        }
        // Pushed even when empty, or every later due date would move to the wrong index.
        dues.push_back(entry->second);
    }
}

const std::optional<SnapshotFacts::Due>& dueAt(const std::vector<std::optional<SnapshotFacts::Due>>& dues,
                                               std::size_t index) {
    // Static because a reference to it is returned. An index past the end gets this empty value.
    static const std::optional<SnapshotFacts::Due> none;
    return index < dues.size() ? dues[index] : none;
}

}  // namespace

void SnapshotFacts::read(Reading& reading, const std::vector<PlannerSnapshot::Item>& items,
                         const std::vector<PlannerSnapshot::Class>& classes,
                         const std::vector<PlannerSnapshot::Item>& next, const Reading* before) const {
    const DueReader dates(*zone_);
    const DueTexts* known = before ? &before->dueTexts : nullptr;
    readDues(dates, items, reading.dueTexts, known, reading.dues);
    readDues(dates, next, reading.dueTexts, known, reading.nextDues);
    // The first class of an id stays, as a search of the list finds it.
    for (const PlannerSnapshot::Class& c : classes) reading.classNames.emplace(c.id, c.name);
}

const std::optional<PlannerSnapshot>& SnapshotFacts::snapshot() const {
    return reading_->snapshot;
}

const std::optional<SnapshotFacts::Due>& SnapshotFacts::due(std::size_t index) const {
    return dueAt(reading_->dues, index);
}

const std::optional<SnapshotFacts::Due>& SnapshotFacts::nextDue(std::size_t index) const {
    return dueAt(reading_->nextDues, index);
}

// The pointer leads into the shared reading, so it holds only while some facts sharing that
// reading live.
const std::string* SnapshotFacts::className(std::string_view classId) const {
    const auto found = reading_->classNames.find(classId);
    return found == reading_->classNames.end() ? nullptr : &found->second;
}

}  // namespace talvor
