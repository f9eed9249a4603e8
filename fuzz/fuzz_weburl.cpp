// Any bytes give a parsed address or a clean failure. A parsed address with an ASCII host
// parses again from its href to the same href. (A host decoded twice from "%25XX" may hold
// U+0080 to U+00FF, which a second parse converts or refuses.)
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "Morvane/JSON/Text.h"
#include "Morvane/Logic/WebURL/WebURL.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    // The normalisers parse too, after trimming and perhaps prefixing "https://".
    const std::string cleaned = morvane::WebURL::clean(input);
    if (!cleaned.empty() && morvane::WebURL::clean(cleaned) != cleaned) std::abort();
    (void)morvane::WebURL::normalizePlatform(input);
    const auto url = morvane::WebURL::parse(input);
    if (!url) return 0;
    if (!morvane::text::isASCII(url->host)) return 0;
    const std::string href = url->href();
    const auto again = morvane::WebURL::parse(href);
    if (!again || again->href() != href) std::abort();
    return 0;
}
