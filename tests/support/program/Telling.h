#pragma once

#include <memory>
#include <optional>

#include <unicode/timezone.h>

#include "App/Services/SnapshotFacts.h"
#include "App/Web/PageBridge.h"
#include "tests/support/fixtures/DefaultZone.h"

namespace testsupport {

// Tells `consumer` the snapshot as the web host does, with its facts read in `zone`, or in the
// process's zone (what a test's DefaultZone sets) when none is given.
inline void tell(talvor::SnapshotConsumer& consumer, const std::optional<talvor::PlannerSnapshot>& snapshot,
                 std::shared_ptr<const icu::TimeZone> zone = nullptr) {
    if (!zone) zone = processZone();
    consumer.update(talvor::SnapshotFacts(snapshot, std::move(zone)));
}

}  // namespace testsupport
