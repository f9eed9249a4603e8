#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <unicode/locid.h>
#include <unicode/timezone.h>

#include "App/Services/PlannerSnapshot.h"
#include "Platform/LocalDays.h"

namespace talvor {

// The moment, zone and locale an item's short due text is told in.
struct DueClock {
    PlannerSnapshot::Instant now;
    const icu::TimeZone& zone;
    const icu::Locale& locale;
};

// The short due texts of one drawing (the panel's Up Next, quick add's picker): "Today",
// "Tomorrow", else weekday, month and day; "" for no date or one that does not read. Today,
// tomorrow and the date format are made once.
class DueTexts {
public:
    explicit DueTexts(const DueClock& clock);
    ~DueTexts();
    DueTexts(const DueTexts&) = delete;
    DueTexts& operator=(const DueTexts&) = delete;

    [[nodiscard]] std::string text(std::string_view dueDate);

private:
    const DueClock& clock_;
    LocalDays::Date today_, tomorrow_;
};

// One due date's short text.
[[nodiscard]] std::string dueText(std::string_view dueDate, const DueClock& clock);

}  // namespace talvor
