#pragma once

#include <functional>

#include <unicode/timezone.h>

#include "Morvane/Model/PlannerData.h"

namespace demo {

// Two devices of one account over a small in-memory cloud: the first takes the document in,
// syncs it and prints its status and the fields it committed; it renames a class, and the
// second device polls, says what was updated from another device and prints its today view.
void runSync(const morvane::PlannerData& data, const icu::TimeZone& zone, double now,
             const std::function<void(const morvane::PlannerData&)>& printToday);

// Encryption on two devices: the first turns it on and prints the fields as the cloud now sees
// them and the reminder titles, hidden; the second opens locked, refuses a wrong passphrase,
// unlocks and prints the same today view.
void runEncryptedSync(const morvane::PlannerData& data, const icu::TimeZone& zone, double now,
                      const std::function<void(const morvane::PlannerData&)>& printToday);

}  // namespace demo
