#pragma once

#include <chrono>
#include <optional>
#include <string>

#include <unicode/timezone.h>

namespace talvor {

// "Due today" for a due instant on the local day of `now`, "Due tomorrow" on the day after
// (midnight to midnight in `zone`: a day across a clock change lasts 23 or 25 hours); none for
// any other day, earlier or later.
[[nodiscard]] std::optional<std::string> nearDueWords(std::chrono::system_clock::time_point due,
                                                      std::chrono::system_clock::time_point now,
                                                      const icu::TimeZone& zone);

}  // namespace talvor
