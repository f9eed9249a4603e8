#pragma once

#include <memory>
#include <optional>
#include <string>

#include <unicode/locid.h>
#include <unicode/timezone.h>

#include "App/Services/PlannerSnapshot.h"
#include "App/Services/SnapshotFacts.h"
#include "Platform/LocalDays.h"

namespace talvor {

// The moment, zone and locale an item's short due text is told in.
struct DueClock {
    PlannerSnapshot::Instant now;
    const icu::TimeZone& zone;
    const icu::Locale& locale;
};

// The short due texts of one drawing (the panel's Up Next, quick add's picker), of the due dates
// the snapshot's facts read: "Today", "Tomorrow", else weekday, month and day; "" for none.
// Today, tomorrow and the date format are made once.
class DueTexts {
public:
    explicit DueTexts(const DueClock& clock);
    ~DueTexts();
    DueTexts(const DueTexts&) = delete;
    DueTexts& operator=(const DueTexts&) = delete;

    [[nodiscard]] std::string text(const std::optional<SnapshotFacts::Due>& due);

private:
    const DueClock& clock_;
    LocalDays::Date today_, tomorrow_;
};

}  // namespace talvor
