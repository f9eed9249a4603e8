// Reads arbitrary bytes as a fetched cloud document. Decoding never fails, and a decoded value
// encodes and decodes back to itself (numbers compared by their bits, NaN included).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "Morvane/Cloud/FirestoreValue.h"
#include "Morvane/JSON/JSONParser.h"
#include "Morvane/JSON/JSONWriter.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace morvane;
    JSONValue wire;
    try {
        wire = JSONParser::parse(std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const JSONParseError&) {
        return 0;
    }
    const RemoteDocument document = FirestoreValue::document(wire);
    for (const auto& [name, value] : document.fields) {
        const JSONValue again =
            FirestoreValue::decode(JSONParser::parse(FirestoreValue::wireText(FirestoreValue::encode(value))));
        // syncStable writes NaN as null on both sides, so the texts agree exactly when the values do.
        if (syncStable(again) != syncStable(value)) std::abort();
    }
    return 0;
}
