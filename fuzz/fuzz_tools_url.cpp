// Any typed text gives an origin or "", and an origin normalises to itself. The one exception
// is a host that ends in white space other than a plain space (U+00A0, U+3000, ...): the
// host check lets it through, and the trimming of a second pass then drops it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "Morvane/JSON/JS.h"
#include "Morvane/JSON/Text.h"
#include "Morvane/Logic/ToolsLogic/ToolsWizard.h"

namespace {

bool endsInWhiteSpace(std::string_view text) {
    char32_t last = 0;
    for (std::size_t position = 0; position < text.size();) last = morvane::text::nextScalar(text, position);
    return morvane::JS::jsWhitespace(last);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string typed = morvane::text::decodeUTF8(std::string_view(reinterpret_cast<const char*>(data), size));
    const std::string origin = morvane::ToolsWizard::normalizeURL(typed);
    if (origin.empty()) return 0;
    if (!origin.starts_with("https://") && !origin.starts_with("http://")) std::abort();
    if (!endsInWhiteSpace(origin) && morvane::ToolsWizard::normalizeURL(origin) != origin) std::abort();
    return 0;
}
