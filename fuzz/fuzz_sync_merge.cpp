// Merges three JSON texts (split at NUL bytes) under each document key. The merge must
// never throw, give absent only when both sides are, and keep its identities: an
// unchanged side gives way to the other, equal sides give themselves. The base taken against a
// copy written without a record keeps what the copy holds, and all of any other key.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "Morvane/JSON/JSONParser.h"
#include "Morvane/Model/PlannerData.h"
#include "Morvane/Sync/SyncMerge/SyncMerge.h"

namespace {

std::optional<morvane::JSONValue> parsed(std::string_view text) {
    try {
        return morvane::JSONParser::parse(text);
    } catch (const morvane::JSONParseError&) {
        return std::nullopt;  // absent
    }
}

bool same(const std::optional<morvane::JSONValue>& a, const std::optional<morvane::JSONValue>& b) {
    if (!a || !b) return !a && !b;
    return a->description() == b->description();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace morvane;
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    std::optional<JSONValue> sides[3];
    for (auto& side : sides) {
        const std::size_t cut = rest.find('\0');
        side = parsed(rest.substr(0, cut));
        rest = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 1);
    }
    const auto& [base, local, remote] = sides;
    for (std::string_view key : PlannerData::keys) {
        const auto merged = SyncMerge::merge(key, base, local, remote);
        if (merged.has_value() != (local.has_value() || remote.has_value())) std::abort();
        if (base && local && !same(SyncMerge::merge(key, base, base, local), local)) std::abort();
        if (base && local && !same(SyncMerge::merge(key, base, local, base), local)) std::abort();
        if (key != "focus" && local && !same(SyncMerge::merge(key, base, local, local), local)) std::abort();
        // Against a copy whose writer kept no record, with the other side read as its trash,
        // archive and lists: what the copy holds stays in the base, and other keys keep it whole.
        const SyncMerge::Whereabouts copy{local, local, remote, remote};
        const auto shown = SyncMerge::baseShownGone(key, base, remote, copy);
        if (key != "assignments" && key != "classes" && !same(shown, base)) std::abort();
        if (base && remote && !same(SyncMerge::baseShownGone(key, base, base, copy), base)) std::abort();
    }
    return 0;
}
