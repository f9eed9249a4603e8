/*
 * Answers what is due today, tomorrow or in the next seven days, with the matching assignments and
 * one sentence about them. A span picks a table row of day offsets, which become two local
 * midnights before the page is awaited. The snapshot's items are then filtered and sorted between
 * those instants, and both the entities and the titles for the sentence come from that one list.
 * The day, filter and sentence helpers keep no state, and they take the calendar, zone or locale
 * they need as arguments.
 */
#include "App/Features/Intents/DueIntents.h"

#include <algorithm>
#include <memory>

#include <unicode/listformatter.h>
#include <unicode/unistr.h>

#include "Platform/LocalDays.h"

namespace talvor {
namespace {

using Instant = PlannerSnapshot::Instant;

// One fixed span: `from` and `to` are day offsets from today, with `to` excluded, and `words`
// completes the sentence "Nothing's due ...".
struct SpanRow {
    const char* name;
    const char* title;
    int from, to;
    const char* words;
};

const SpanRow& rowOf(WhatsDueIntent::Span span) {
    // The enum value is the index, so the rows must stay in the order of Span. The week row, 0 to
    // 7, starts at today's midnight: asked on a Tuesday, it runs through the end of the following
    // Monday.
    static constexpr SpanRow kRows[] = {
        {"WhatsDueTodayIntent", "What's Due Today", 0, 1, "today"},
        {"WhatsDueTomorrowIntent", "What's Due Tomorrow", 1, 2, "tomorrow"},
        {"WhatsDueThisWeekIntent", "What's Due This Week", 0, 7, "in the next seven days"},
    };
    return kRows[static_cast<int>(span)];
}

std::string joined(const std::vector<std::string>& entries, const icu::Locale& locale) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::ListFormatter> formatter(icu::ListFormatter::createInstance(locale, status));
    // Without a formatter there is nothing to join with, so the list part of the sentence comes
    // out empty.
    if (U_FAILURE(status)) return {};
    std::vector<icu::UnicodeString> items;
    for (const std::string& entry : entries) items.push_back(icu::UnicodeString::fromUTF8(entry));
    icu::UnicodeString out;
    formatter->format(items.data(), static_cast<int32_t>(items.size()), out, status);
    std::string text;
    out.toUTF8String(text);
    return text;
}

// The words are taken by value, since the coroutine needs them after it has waited for the page.
morvane::Task<DueAnswer> dueBetween(IntentServices& services, Instant from, Instant to, std::string words) {
    const PlannerSnapshot snapshot = co_await intentSnapshot(services.web);
    DueAnswer answer;
    std::vector<std::string> titles;
    for (const auto& item : DueList::items(snapshot, from, to, *services.calendar.zone)) {
        answer.entities.push_back(AssignmentEntity::from(snapshot, item, services.calendar));
        titles.push_back(item.title);
    }
    answer.dialog = DueList::sentence(titles, words, services.calendar.locale);
    co_return answer;
}

morvane::Task<IntentAnswer> runWhatsDue(IntentServices& services, WhatsDueIntent::Span span) {
    const WhatsDueIntent intent{span};
    DueAnswer due = co_await intent.perform(services);
    IntentAnswer answer{std::move(due.dialog), {}};
    // Beside a span named by its days, the record says its own day the same way.
    for (const AssignmentEntity& entity : due.entities) answer.value.push_back(entity.display(services.calendar, true));
    co_return answer;
}

}  // namespace

Instant DueList::day(int k, const UserCalendar& calendar) {
    const double start = LocalDays::startOfDayAfter(since1970::seconds(calendar.clock.now()), k, *calendar.zone);
    // A day past what an instant holds comes at the end of time.
    return since1970::instantAtSeconds(start).value_or(Instant::max());
}

std::vector<PlannerSnapshot::Item> DueList::items(const PlannerSnapshot& snapshot, Instant from, Instant to,
                                                  const icu::TimeZone& zone) {
    // Each due text is parsed once and kept beside a pointer to its item, so sorting moves small
    // pairs instead of whole items. The pointers hold because the snapshot is not changed before
    // the copies are made below.
    std::vector<std::pair<Instant, const PlannerSnapshot::Item*>> due;
    for (const auto& item : snapshot.items) {
        auto at = PlannerSnapshot::parseDue(item.dueDate, zone);
        // The end is excluded, so an item due exactly at tomorrow's midnight belongs to tomorrow
        // and not to today as well.
        if (at && from <= *at && *at < to) due.emplace_back(*at, &item);
    }
    // Only the instants are compared. The pair's own ordering would break ties by pointer and
    // defeat the stable sort.
    std::stable_sort(due.begin(), due.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<PlannerSnapshot::Item> out;
    for (const auto& [at, item] : due) out.push_back(*item);
    return out;
}

std::optional<std::pair<Instant, Instant>> DueList::named(std::string_view query, const UserCalendar& calendar) {
    if (query == "due today") return std::pair{day(0, calendar), day(1, calendar)};
    if (query == "due tomorrow") return std::pair{day(1, calendar), day(2, calendar)};
    // Overdue has no lower limit and excludes the present instant. An item due earlier today
    // therefore falls under both "overdue" and "due today".
    if (query == "overdue") return std::pair{Instant::min(), calendar.clock.now()};
    return std::nullopt;
}

std::string DueList::sentence(const std::vector<std::string>& titles, std::string_view when,
                              const icu::Locale& locale) {
    const std::string words(when);
    if (titles.empty()) return "Nothing\u2019s due " + words + ".";
    if (titles.size() == 1) return "One thing is due " + words + ": " + titles.front() + ".";
    std::vector<std::string> entries = titles;
    // Eight titles are still listed in full. Nine become seven and "2 more", so the tail never
    // reads "1 more". The count at the front stays the full one: 12 titles give "12 things are
    // due", seven names and "5 more".
    if (entries.size() >= 9) {
        entries.resize(7);
        entries.push_back(std::to_string(titles.size() - 7) + " more");
    }
    return std::to_string(titles.size()) + " things are due " + words + ": " + joined(entries, locale) + ".";
}

morvane::Task<DueAnswer> WhatsDueIntent::perform(IntentServices& services) const {
    const SpanRow& row = rowOf(span);
    const Instant from = DueList::day(row.from, services.calendar);
    const Instant to = DueList::day(row.to, services.calendar);
    DueAnswer answer = co_await dueBetween(services, from, to, row.words);
    co_return answer;
}

IntentDefinition WhatsDueIntent::definition(IntentServices& services, Span span) {
    const SpanRow& row = rowOf(span);
    IntentDefinition intent;
    intent.name = row.name;
    intent.title = row.title;
    // The span is captured by value and the incoming values are ignored, because this intent
    // declares no parameters.
    intent.perform = [&services, span](IntentValues) { return runWhatsDue(services, span); };
    return intent;
}

}  // namespace talvor
