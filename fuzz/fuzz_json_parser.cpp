// Parses arbitrary bytes. Any text must either throw JSONParseError or give a value
// whose written text reads back as an equal value and writes identically again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "Morvane/JSON/JSONParser.h"
#include "Morvane/JSON/JSONWriter.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace morvane;
    JSONValue value;
    try {
        value = JSONParser::parse(std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const JSONParseError&) {
        return 0;
    }
    // Huge numbers parse as infinities and are written as null, so the first written
    // text is the fixed point to compare from; it holds finite numbers only.
    const std::string written = value.description();
    const JSONValue reread = JSONParser::parse(written);
    const std::string rewritten = reread.description();
    if (rewritten != written) std::abort();
    if (!(JSONParser::parse(rewritten) == reread)) std::abort();
    if (syncStable(reread) != syncStable(value)) std::abort();
    // The second of two equal values is read against what the first one taught the parser
    // (the shapes of its objects): both must read as the value did alone.
    const std::string text(reinterpret_cast<const char*>(data), size);
    JSONValue pair;
    try {
        pair = JSONParser::parse("[" + text + "," + text + "]");
    } catch (const JSONParseError& error) {
        if (error.message() == "nested too deeply") return 0;  // one level more than the value
        std::abort();
    }
    for (const JSONValue& element : *pair.arrayValue()) {
        if (element.description() != written) std::abort();
    }
    return 0;
}
