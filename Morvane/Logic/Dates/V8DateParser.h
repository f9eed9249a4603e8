#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <utility>

namespace morvane {

class JSDate;

// Date.parse as the V8 engine reads any text: the ES5 ISO forms and the legacy forms browsers
// accept. Local times are taken in the zone of the given JSDate.
//   "2026-03-05"                          1772668800000 (date-only ISO forms are UTC)
//   "2026-03-05T10:30:00.000+01:00"       1772703000000
//   "Mar 5 2026 10:30 PM", "5 March 2026", "3/5/2026", "2026-03-05 10:30"   local time
//   "Thu, 05 Mar 2026 10:30:00 GMT+0100"  1772703000000
//   "Mar 5" is 5 March 2001; "foo2026" and "Mar 5 2026 foo" are NaN
// The text is read as UTF-16 units up to its end or its first 0 unit. The result is a whole number
// of milliseconds, or NaN; nothing else can go wrong.
class V8DateParser {
public:
    [[nodiscard]] static double parse(std::string_view text, const JSDate& dates);

    enum class KeywordType : std::uint8_t { invalid, monthName, timeZoneName, timeSeparator, amPm };

private:
    template <typename Char>
    class Reader;
    template <typename Char>
    class Tokenizer;
    struct Token;
    class DayComposer;
    class TimeComposer;
    class TimeZoneComposer;

    // A word's first three units, ASCII letters lower-cased, padded with zeros.
    using Prefix = std::array<std::uint32_t, 3>;

    [[nodiscard]] static std::pair<KeywordType, std::int64_t> lookup(const Prefix& prefix, std::int64_t length);
    [[nodiscard]] static std::int64_t readMilliseconds(const Token& number);
    template <typename Char>
    [[nodiscard]] static Token parseES5(Tokenizer<Char>& scanner, DayComposer& day, TimeComposer& time,
                                        TimeZoneComposer& tz);
    template <typename Char>
    [[nodiscard]] static double parseUnits(std::basic_string_view<Char> units, const JSDate& dates);
};

}  // namespace morvane
