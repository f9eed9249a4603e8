#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>

#include "App/Services/PlannerSnapshot.h"
#include "App/Web/PageBridge.h"
#include "Morvane/Runtime/Task.h"
#include "Platform/Clock.h"
#include "Platform/Defaults.h"
#include "Platform/SearchIndex.h"

namespace talvor {

// Offers the page's assignments to the desktop's search, one item each ("asgn-" + id), while
// the student is signed in, the planner unlocked and "spotlight" on; otherwise clears them.
// Only a change of what the items show (ids, titles, due texts, class names) touches the index,
// and every change replaces the whole domain. Changes reach the index in order: each waits for
// the one before. Main loop only.
class SpotlightIndex final : public SnapshotConsumer {
public:
    static constexpr const char* kDomain = "com.talvorplanner.mac.assignments";
    static constexpr const char* kItemPrefix = "asgn-";
    static constexpr double kLifetime = 5'184'000;  // 60 days

    struct Services {
        const Defaults& defaults;
        const Clock& clock;
        SearchIndex& index;
        std::shared_ptr<const icu::TimeZone> zone;
        icu::Locale locale;
    };

    explicit SpotlightIndex(Services services) : services_(std::move(services)) {}

    void update(const SnapshotFacts& facts) override;
    // The assignment a search result the user opened stands for.
    [[nodiscard]] static std::optional<std::string> assignmentId(const SearchIndex::Activity& activity);
    // "Due Tue, Oct 14 at 3:00 PM" in the locale; the time only for a due date with one.
    [[nodiscard]] std::string dueText(double due, bool hasTime) const;
    // What a result of the desktop's search says under its title: the item's description, read
    // now, so that a due date on today or tomorrow says "Due today" or "Due tomorrow" (the index
    // keeps the date, which searches match).
    [[nodiscard]] std::string shownDescription(const SearchIndex::Item& item) const;

    // "" after launch, "off" once cleared, else the lines "id|title|dueDate|className".
    [[nodiscard]] const std::string& lastKey() const { return lastKey_; }

private:
    [[nodiscard]] SearchIndex::Item indexed(const PlannerSnapshot::Item& item, const std::string* className,
                                            const std::optional<SnapshotFacts::Due>& due) const;
    static morvane::Task<void> clear(std::optional<morvane::TaskHandle<void>> previous, SearchIndex& index);
    static morvane::Task<void> rebuild(std::optional<morvane::TaskHandle<void>> previous, SearchIndex& index,
                                       std::vector<SearchIndex::Item> items);

    Services services_;
    // Made at the first due text: making a format costs as much as formatting hundreds of dates.
    mutable std::unique_ptr<icu::DateFormat> dateFormat_, timeFormat_;
    // The due texts made, by due instant (milliseconds, twice, plus one with a time): many
    // items share a due date, and a text costs ICU's formatting.
    mutable std::unordered_map<std::int64_t, std::string> dueTexts_;
    std::string lastKey_;
    // What each item (by id) showed at the last rebuild, and the item it made.
    struct Shown {
        std::string title, dueDate, className;
        SearchIndex::Item item;
        [[nodiscard]] bool sameAs(const Shown& other) const {
            return title == other.title && dueDate == other.dueDate && className == other.className;
        }
    };
    std::unordered_map<std::string, Shown> shown_;
    std::optional<morvane::TaskHandle<void>> work_;
};

}  // namespace talvor
