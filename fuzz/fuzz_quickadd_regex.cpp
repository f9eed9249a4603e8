// Runs typed quick-add text through the JavaScript-syntax regular expressions, both as a pattern
// and as the searched text. Nothing may crash or hang (a runaway search throws its own error), a
// match must lie inside the text, and cutting the match out must shorten the text by exactly the
// match's length.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "Morvane/JSON/Text.h"
#include "Morvane/Logic/QuickAdd/JSRegex.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace morvane;
    const std::string input = text::decodeUTF8(std::string_view(reinterpret_cast<const char*>(data), size));
    const std::size_t split = input.find('\n');
    const std::string pattern = input.substr(0, split);
    const std::string subject = split == std::string::npos ? input : input.substr(split + 1);
    const std::size_t length = text::utf16Length(subject);
    for (const bool ignoreCase : {false, true}) {
        const JSRegex re(pattern, ignoreCase);
        try {
            const auto m = re.firstMatch(subject);
            if (!m) continue;
            if (m->groups.empty() || m->index > length) std::abort();
            const std::size_t matched = m->groups[0] ? text::utf16Length(*m->groups[0]) : 0;
            if (m->index + matched > length) std::abort();
            if (text::utf16Length(re.replaceFirst(subject, "")) != length - matched) std::abort();
        } catch (const JSRegex::LimitError&) {}
    }
    return 0;
}
