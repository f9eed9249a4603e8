// Reads a "syncLines" record (the first NUL-separated part, JSON), a field text and a base's line
// and text, with the planner key. Reading never throws; every entry that reads continues into a
// line whose own entry, MAC and all, reads again and speaks for its text and for no other.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Morvane/JSON/JSONParser.h"
#include "Morvane/Sync/SyncEngine/internal/SyncFields.h"

namespace {

using namespace morvane;

const SymmetricKey& planKey() {
    static const SymmetricKey key = *SymmetricKey::fromBytes(std::vector<std::uint8_t>(32, 7));
    return key;
}

void check(bool holds) {
    if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    std::string parts[4];
    for (auto& part : parts) {
        const std::size_t cut = rest.find('\0');
        part = std::string(rest.substr(0, cut));
        rest = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 1);
    }
    const auto& [record, text, baseLine, baseRaw] = parts;
    SyncFields::Fields fields{{"assignments", JSONValue(text)}};
    if (const auto value = JSONParser::parseOrNothing(record)) fields.emplace(SyncFields::kLinesField, *value);
    const SymmetricKey* key = size % 2 ? &planKey() : nullptr;
    const SyncFields::Lines lines = SyncFields::lines(fields, key);
    const std::optional<std::string> base = baseLine.empty() ? std::nullopt : std::optional<std::string>(baseLine);
    for (const auto& [name, entry] : lines.entries) {
        const std::optional<std::string> remote = entry;
        (void)SyncFields::seesBase(base, baseRaw, remote);
        (void)SyncFields::replayed(base, remote);
        (void)SyncFields::writerOf(base, baseRaw, text, remote, key != nullptr);
        if (entry.empty()) continue;
        // The next write on this line, checked for the text it writes.
        const std::optional<std::string> next = SyncFields::continued(remote);
        check(next && next->find('!') == std::string::npos);
        const std::string written = SyncFields::entry(name, *next, text, key);
        SyncFields::Fields after{{"assignments", JSONValue(text)}};
        after.emplace(SyncFields::kLinesField, JSONValue(JSONObject{{name, written}}));
        const SyncFields::Lines reread = SyncFields::lines(after, key);
        check(!reread.garbled && reread.of(name) == written);
        check(SyncFields::writerOf(remote, text, text, written, key != nullptr) == SyncFields::Writer::sawBase);
        check(SyncFields::writerOf(remote, text, text + " ", written, key != nullptr) ==
              SyncFields::Writer::keptNoRecord);
    }
    (void)SyncFields::linesValue(lines, {});
    return 0;
}
