// The planner snapshot as the page posts it, read both ways: the direct reading, where it
// answers, gives byte for byte what the JSON tree gives, and `decode` answers whenever the tree
// does. Any difference stops the run.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "App/Services/PlannerSnapshot.h"
#include "Shared/SnapshotDecoding.h"
#include "tests/App/Services/SnapshotSpelling.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using talvor::PlannerSnapshot;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::optional<PlannerSnapshot> tree = talvor::decoding::fromJSON<PlannerSnapshot>(text);
    const std::optional<PlannerSnapshot> direct = PlannerSnapshot::decodeDirectly(text);
    if (direct && talvor::spelled(direct) != talvor::spelled(tree)) std::abort();
    if (talvor::spelled(PlannerSnapshot::decode(text)) != talvor::spelled(tree)) std::abort();
    return 0;
}
