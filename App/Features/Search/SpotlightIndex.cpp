/*
 * Turns the planner snapshot into search items and works out the texts they show. update() builds
 * a key from what the items display and stops there when it equals lastKey_. Otherwise it takes
 * unchanged items from shown_, makes the rest through indexed() and spawns a task that sends the
 * list. work_ chains those tasks: each is given its predecessor's handle and awaits it before
 * touching the index. The formats and due texts are caches filled from const methods without a
 * lock, so calls must stay on one thread.
 */
#include "App/Features/Search/SpotlightIndex.h"

#include <chrono>
#include <cmath>
#include <map>
#include <unordered_map>

#include <unicode/datefmt.h>

#include "App/Services/MacSettings.h"
#include "App/Services/NearDays.h"
#include "Morvane/ICUSupport.h"
#include "Platform/Clock.h"
#include "Shared/TimeTexts.h"

namespace talvor {

namespace {

// ICU counts dates in milliseconds since 1970 and the callers count in seconds, hence the factor
// of 1000.
std::string format(const icu::DateFormat& formatter, double seconds) {
    icu::UnicodeString text;
    formatter.format(seconds * 1000, text);
    std::string out;
    text.toUTF8String(out);
    return out;
}

}  // namespace

std::string SpotlightIndex::dueText(double due, bool hasTime) const {
    if (!dateFormat_) {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::DateFormat> date = TimeTexts::skeletonFormat("EEEMMMd", services_.locale, status);
        morvane::icusupport::check(status, "make the due date's format");
        std::unique_ptr<icu::DateFormat> time = TimeTexts::shortTimeFormat(services_.locale);
        if (!time) morvane::icusupport::missingData("the short time format", U_MISSING_RESOURCE_ERROR);
        date->setTimeZone(*services_.zone);
        time->setTimeZone(*services_.zone);
        // Only dateFormat_ is tested above, so both members are filled together, once both formats
        // exist and have their zone.
        dateFormat_ = std::move(date);
        timeFormat_ = std::move(time);
    }
    // Doubling leaves the lowest bit for hasTime: 1760454000 s gives 3520908000000 for the date
    // alone and 3520908000001 with a time, so the two texts never share an entry.
    const auto key = static_cast<std::int64_t>(std::llround(due * 1000)) * 2 + (hasTime ? 1 : 0);
    const auto [entry, fresh] = dueTexts_.try_emplace(key);
    if (fresh) {
        entry->second = "Due " + format(*dateFormat_, due);
        if (hasTime) entry->second += " at " + format(*timeFormat_, due);
    }
    return entry->second;
}

std::string SpotlightIndex::shownDescription(const SearchIndex::Item& item) const {
    if (!item.dueDate) return item.contentDescription;
    const auto due = Clock::Instant(
        std::chrono::duration_cast<Clock::Instant::duration>(std::chrono::duration<double>(*item.dueDate)));
    const std::optional<std::string> near = nearDueWords(due, services_.clock.now(), *services_.zone);
    // The date as the description was made, followed by its time and class.
    const std::string dated = dueText(*item.dueDate, false);
    // Just the leading date is exchanged: "Due Tue, Oct 14 at 3:00 PM" becomes "Due today at 3:00
    // PM". A description that does not open with this date text, or a date without near words, is
    // left whole.
    if (!near || !item.contentDescription.starts_with(dated)) return item.contentDescription;
    return *near + item.contentDescription.substr(dated.size());
}

void SpotlightIndex::update(const SnapshotFacts& facts) {
    const std::optional<PlannerSnapshot>& snapshot = facts.snapshot();
    const bool wanted =
        MacSettings::spotlight(services_.defaults) && snapshot && snapshot->signedIn && !snapshot->locked;
    if (!wanted) {
        // Clearing is asked for once. A key made from items contains bars, so it cannot equal
        // "off".
        if (lastKey_ == "off") return;
        lastKey_ = "off";
        work_ = morvane::spawn(clear(std::move(work_), services_.index));
        return;
    }
    const auto className = [&](const std::string& id) { return facts.className(id); };
    std::string key;
    for (const auto& item : snapshot->items) {
        if (&item != &snapshot->items.front()) key += '\n';
        const std::string* name = className(item.classId);
        key += item.id + "|" + item.title + "|" + item.dueDate + "|" + (name ? *name : std::string());
    }
    if (key == lastKey_) return;
    lastKey_ = key;
    // Past a few times the items, most texts kept are of due dates gone from the planner.
    if (dueTexts_.size() > 4 * snapshot->items.size() + 64) dueTexts_.clear();

    const double now = since1970::seconds(services_.clock.now());
    std::vector<SearchIndex::Item> items;
    items.reserve(snapshot->items.size());
    // An item shown as at the last rebuild keeps its description: only what changed is formatted.
    std::unordered_map<std::string, Shown> shown;
    shown.reserve(snapshot->items.size());
    for (std::size_t at = 0; at < snapshot->items.size(); ++at) {
        const PlannerSnapshot::Item& item = snapshot->items[at];
        const std::string* name = className(item.classId);
        Shown current{item.title, item.dueDate, name ? *name : std::string(), {}};
        // Taken out, not copied: an item of the same id later in the list is made anew.
        auto kept = shown_.extract(item.id);
        if (kept && kept.mapped().sameAs(current)) {
            current.item = std::move(kept.mapped().item);
        } else {
            current.item = indexed(item, name, facts.due(at));
        }
        // Reused items get a new expiry too, so after a rebuild the whole list lasts kLifetime
        // from now.
        current.item.expirationDate = now + kLifetime;
        items.push_back(current.item);
        shown.insert_or_assign(item.id, std::move(current));
    }
    shown_ = std::move(shown);
    work_ = morvane::spawn(rebuild(std::move(work_), services_.index, std::move(items)));
}

// The handle is taken by value so that it lives in the coroutine's frame across the await; index
// is a reference and must outlive the task.
morvane::Task<void> SpotlightIndex::clear(std::optional<morvane::TaskHandle<void>> previous, SearchIndex& index) {
    if (previous) co_await *previous;
    co_await index.deleteDomain(kDomain);
}

SearchIndex::Item SpotlightIndex::indexed(const PlannerSnapshot::Item& item, const std::string* className,
                                          const std::optional<SnapshotFacts::Due>& due) const {
    SearchIndex::Item out{kItemPrefix + std::string(item.id), kDomain, item.title, "", {}, std::nullopt, 0};
    std::string description;
    if (due) {
        out.dueDate = since1970::seconds(due->at);
        description = dueText(*out.dueDate, due->hasTime);
    }
    // The dot joins two parts when both exist: "Due Tue, Oct 14 · Biology", but plain "Biology"
    // without a due date. The date must come first, as shownDescription() looks for it at the
    // start.
    if (className) description += (description.empty() ? "" : " \u00B7 ") + *className;
    out.contentDescription = std::move(description);
    out.keywords = {"Planner", "assignment", "homework"};
    if (className) out.keywords.push_back(*className);
    return out;
}

morvane::Task<void> SpotlightIndex::rebuild(std::optional<morvane::TaskHandle<void>> previous, SearchIndex& index,
                                            std::vector<SearchIndex::Item> items) {
    if (previous) co_await *previous;
    co_await index.replaceDomain(kDomain, std::move(items));
}

std::optional<std::string> SpotlightIndex::assignmentId(const SearchIndex::Activity& activity) {
    if (activity.type != SearchIndex::kItemActionType || !activity.identifier) return std::nullopt;
    if (!activity.identifier->starts_with(kItemPrefix)) return std::nullopt;
    // 5 is the length of kItemPrefix; the two must change together.
    return activity.identifier->substr(5);
}

}  // namespace talvor
