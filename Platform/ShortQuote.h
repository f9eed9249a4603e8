#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace talvor {

// What an error text, a log line or a player's song quotes of outside text: the whole of a short
// text, else its first `limit` bytes cut before a split character and followed by "…", so that a
// hostile page or player can make no reply or line longer than that.
[[nodiscard]] inline std::string shortQuote(std::string_view text, std::size_t limit = 64) {
    if (text.size() <= limit) return std::string(text);
    std::size_t end = limit;
    // Back to the first byte of a UTF-8 sequence (continuation bytes are 10xxxxxx).
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return std::string(text.substr(0, end)) + "\u2026";
}

// What a notification or a widget keeps of a planner's text (a title, a class's name, an
// answer), cut by `shortQuote`: far more than either shows, and a bound on what a page's
// runaway text makes the files they are kept in hold.
inline constexpr std::size_t kLongestShownText = 1000;

}  // namespace talvor
