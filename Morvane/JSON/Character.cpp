#include "Morvane/JSON/Character.h"

#include <unicode/brkiter.h>
#include <unicode/utext.h>

#include <memory>

#include "Morvane/ICUSupport.h"
#include "Morvane/JSON/JS.h"
#include "Morvane/JSON/Text.h"

namespace morvane::Character {
namespace {

icu::BreakIterator& graphemeBreaks() {
    return icusupport::perThread("the character break iterator", [](UErrorCode& status) {
        return std::unique_ptr<icu::BreakIterator>(
            icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    });
}

}  // namespace

std::vector<std::string_view> characters(std::string_view text) {
    std::vector<std::string_view> out;
    if (text.empty()) return out;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UText, decltype(&utext_close)> utext(
        utext_openUTF8(nullptr, text.data(), static_cast<std::int64_t>(text.size()), &status), &utext_close);
    icu::BreakIterator& breaks = graphemeBreaks();
    breaks.setText(utext.get(), status);
    icusupport::check(status, "segment a text into characters");
    // Over UTF-8 text the boundaries are byte offsets.
    for (std::int32_t start = breaks.first(), end = breaks.next(); end != icu::BreakIterator::DONE;
         start = end, end = breaks.next()) {
        out.push_back(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)));
    }
    return out;
}

bool isJSWhitespace(std::string_view character) {
    if (character.empty()) return false;
    for (std::size_t position = 0; position < character.size();) {
        const char32_t scalar = text::nextScalar(character, position);
        // The trim set less U+0085, which JavaScript counts as no white space.
        if (scalar == 0x85 || !JS::jsWhitespace(scalar)) return false;
    }
    return true;
}

}  // namespace morvane::Character
