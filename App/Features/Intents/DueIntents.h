#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "App/Features/Intents/IntentEntities.h"
#include "App/Features/Intents/IntentServices.h"
#include "App/Services/PlannerSnapshot.h"
#include "Morvane/Runtime/Task.h"

namespace talvor {

// What is due in a span of local days, as a list and one sentence.
namespace DueList {

using Instant = PlannerSnapshot::Instant;

// Local midnight of today plus `k` calendar days, in the user's zone: a day across a clock
// change lasts 23 or 25 hours.
[[nodiscard]] Instant day(int k, const UserCalendar& calendar);

// The items due in [from, to), earliest first; equal instants keep the snapshot's order;
// items whose due text does not read are left out.
[[nodiscard]] std::vector<PlannerSnapshot::Item> items(const PlannerSnapshot& snapshot, Instant from, Instant to,
                                                       const icu::TimeZone& zone);

// The due dates [from, to) of a list the desktop's search answers by name: "due today", "due
// tomorrow" and "overdue" (due before now), as the folded words of a query joined by one space;
// none for any other query.
[[nodiscard]] std::optional<std::pair<Instant, Instant>> named(std::string_view query, const UserCalendar& calendar);

// "Nothing’s due today.", "One thing is due today: Essay.", "3 things are due today: A, B,
// and C."; from 9 titles the list names seven and "n − 7 more". The list is joined the way
// the locale joins one ("A, B, and C" in en-US).
[[nodiscard]] std::string sentence(const std::vector<std::string>& titles, std::string_view when,
                                   const icu::Locale& locale);

}  // namespace DueList

struct DueAnswer {
    std::vector<AssignmentEntity> entities;
    std::string dialog;
};

// What's due today, tomorrow or in the next seven days. The span is fixed when the intent
// starts, before it waits for the page.
struct WhatsDueIntent {
    enum class Span { today, tomorrow, thisWeek };
    Span span = Span::today;

    morvane::Task<DueAnswer> perform(IntentServices& services) const;
    // WhatsDueTodayIntent, WhatsDueTomorrowIntent, WhatsDueThisWeekIntent.
    [[nodiscard]] static IntentDefinition definition(IntentServices& services, Span span);
};

}  // namespace talvor
