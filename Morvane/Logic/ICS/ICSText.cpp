#include "Morvane/Logic/ICS/ICSText.h"

#include "Morvane/JSON/ASCII.h"
#include "Morvane/JSON/Text.h"
#include "Morvane/Logic/Dates/JSTime.h"
#include "Morvane/Model/RecordReading.h"

namespace morvane::ICS {
namespace {

// Full Unicode upper-casing, the same in every locale.
std::string upper(Slice units) {
    return text::toUpper(text::fromUTF16(units));
}

// Every occurrence of a two-unit pattern replaced, scanning left to right past each match.
template <typename Char>
std::basic_string<Char> replacePairs(std::basic_string_view<Char> units, Char first,
                                     std::basic_string_view<Char> seconds, Char replacement) {
    std::basic_string<Char> out;
    out.reserve(units.size());
    for (std::size_t i = 0; i < units.size(); ++i) {
        if (units[i] == first && i + 1 < units.size() && seconds.find(units[i + 1]) != seconds.npos) {
            out.push_back(replacement == 0 ? units[i + 1] : replacement);
            ++i;
        } else {
            out.push_back(units[i]);
        }
    }
    return out;
}

// The position of the colon that ends the parameters: the first one outside double quotes, or,
// when a quote never closes, the first one of all.
template <typename Char>
std::size_t valueColon(std::basic_string_view<Char> line) {
    std::size_t first = line.npos;
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == Char('"')) {
            quoted = !quoted;
        } else if (line[i] == Char(':')) {
            if (!quoted) return i;
            if (first == line.npos) first = i;
        }
    }
    return first;
}

// The end of the piece that starts at `from`: the next semicolon outside double quotes, or the end.
template <typename Char>
std::size_t pieceEnd(std::basic_string_view<Char> head, std::size_t from) {
    bool quoted = false;
    for (std::size_t i = from; i < head.size(); ++i) {
        if (head[i] == Char('"')) {
            quoted = !quoted;
        } else if (head[i] == Char(';') && !quoted) {
            return i;
        }
    }
    return head.size();
}

// The part before the value split on semicolons outside double quotes.
template <typename Char>
std::vector<std::basic_string_view<Char>> paramPieces(std::basic_string_view<Char> head) {
    std::vector<std::basic_string_view<Char>> pieces;
    for (std::size_t start = 0;;) {
        const std::size_t end = pieceEnd(head, start);
        pieces.push_back(head.substr(start, end - start));
        if (end == head.size()) return pieces;
        start = end + 1;
    }
}

// A parameter value without one leading double quote and then one trailing one.
template <typename Char>
std::basic_string_view<Char> unquoted(std::basic_string_view<Char> value) {
    if (!value.empty() && value.front() == Char('"')) value.remove_prefix(1);
    if (!value.empty() && value.back() == Char('"')) value.remove_suffix(1);
    return value;
}

// Digits read as a decimal number in a double; the end of the run in `position`.
template <typename Char>
double readDigits(std::basic_string_view<Char> units, std::size_t& position) {
    double value = 0;
    for (; position < units.size() && ascii::isDigit(units[position]); ++position) {
        value = value * 10 + (units[position] - Char('0'));
    }
    return value;
}

// A run of digits at `position` followed by `unit`: its value, and `position` past the unit.
template <typename Char>
std::optional<double> digitsBefore(std::basic_string_view<Char> units, std::size_t& position, Char unit) {
    std::size_t end = position;
    const double value = readDigits(units, end);
    if (end == position || end >= units.size() || units[end] != unit) return std::nullopt;
    position = end + 1;
    return value;
}

template <typename Char>
double number(std::basic_string_view<Char> units, std::size_t from, std::size_t count) {
    double value = 0;
    for (std::size_t i = from; i < from + count; ++i) value = value * 10 + (units[i] - Char('0'));
    return value;
}

template <typename Char>
std::optional<double> duration(std::basic_string_view<Char> units) {
    if (units.empty() || units[0] != Char('P')) return std::nullopt;
    std::size_t position = 1;
    double days = 0, hours = 0, minutes = 0;
    if (const auto d = digitsBefore(units, position, Char('D'))) {
        days = *d;
        if (position == units.size()) return days * 1440 * 60000;
    }
    if (position < units.size() && units[position] == Char('T')) {
        ++position;
        if (const auto h = digitsBefore(units, position, Char('H'))) hours = *h;
        if (const auto m = digitsBefore(units, position, Char('M'))) minutes = *m;
    }
    return (hours * 60 + days * 1440 + minutes) * 60000;
}

template <typename Char>
std::optional<DateValue> dateValue(std::basic_string_view<Char> units, bool allDayParam, const JSDate& dates) {
    const std::size_t n = units.size();
    if (n != 8 && n != 15 && n != 16) return std::nullopt;
    for (std::size_t i = 0; i < 8; ++i) {
        if (!ascii::isDigit(units[i])) return std::nullopt;
    }
    if (n > 8) {
        if (units[8] != Char('T')) return std::nullopt;
        for (std::size_t i = 9; i < 15; ++i) {
            if (!ascii::isDigit(units[i])) return std::nullopt;
        }
        if (n == 16 && units[15] != Char('Z')) return std::nullopt;
    }
    const double year = number(units, 0, 4), month = number(units, 4, 2) - 1, day = number(units, 6, 2);
    if (allDayParam || n == 8) return DateValue{JSTime::makeLocal(dates, year, month, day, 0, 0, 0, 0), true};
    const double hours = number(units, 9, 2), minutes = number(units, 11, 2), seconds = number(units, 13, 2);
    if (n == 16) return DateValue{JSTime::makeUTC(year, month, day, hours, minutes, seconds, 0), false};
    return DateValue{JSTime::makeLocal(dates, year, month, day, hours, minutes, seconds, 0), false};
}

template <typename Char>
std::vector<std::basic_string_view<Char>> splitOn(std::basic_string_view<Char> units, Char separator) {
    std::vector<std::basic_string_view<Char>> pieces;
    std::size_t start = 0;
    for (std::size_t i = 0; i < units.size(); ++i) {
        if (units[i] == separator) {
            pieces.push_back(units.substr(start, i - start));
            start = i + 1;
        }
    }
    pieces.push_back(units.substr(start));
    return pieces;
}

// Needle units are compared one for one, A to Z folded on both sides.
template <typename Char>
bool containsFolded(std::basic_string_view<Char> haystack, std::basic_string_view<Char> needle) {
    const auto lower = ascii::toLower<Char>;
    if (needle.empty()) return true;
    if (haystack.size() < needle.size()) return false;
    for (std::size_t at = 0; at + needle.size() <= haystack.size(); ++at) {
        std::size_t i = 0;
        while (i < needle.size() && lower(haystack[at + i]) == lower(needle[i])) ++i;
        if (i == needle.size()) return true;
    }
    return false;
}

// The length of the JavaScript white space character that the bytes start (forward) or end
// (backward) with; 0 when none. A whole UTF-8 sequence is decoded alike wherever it stands,
// since its lead byte is never a continuation of what comes before.
std::size_t spaceAtStart(Bytes b) {
    const auto at = [&](std::size_t i) { return static_cast<unsigned char>(b[i]); };
    if (b.empty()) return 0;
    if (at(0) < 0x80) return JS::ecmaWhitespace(at(0)) ? 1 : 0;
    if (b.size() >= 2 && at(0) == 0xC2 && at(1) == 0xA0) return 2;
    if (b.size() < 3) return 0;
    const char32_t c = (char32_t(at(0) & 0x0F) << 12) | (char32_t(at(1) & 0x3F) << 6) | char32_t(at(2) & 0x3F);
    const bool sequence = (at(0) & 0xF0) == 0xE0 && (at(1) & 0xC0) == 0x80 && (at(2) & 0xC0) == 0x80 && c >= 0x800;
    return sequence && JS::ecmaWhitespace(c) ? 3 : 0;
}

std::size_t spaceAtEnd(Bytes b) {
    const std::size_t n = b.size();
    if (n == 0) return 0;
    if (static_cast<unsigned char>(b[n - 1]) < 0x80)
        return JS::ecmaWhitespace(static_cast<unsigned char>(b[n - 1])) ? 1 : 0;
    if (n >= 2 && spaceAtStart(b.substr(n - 2)) == 2) return 2;
    if (n >= 3 && spaceAtStart(b.substr(n - 3)) == 3) return 3;
    return 0;
}

// Full Unicode upper-casing, the same in every locale; ASCII needs no tables.
std::string upperBytes(Bytes bytes) {
    if (!text::isASCII(bytes)) return text::toUpper(text::decodeUTF8(bytes));
    return ascii::uppered(bytes);
}

// Both passes of unfolding over code units of either width: only CR, LF, SPACE and TAB are
// looked at, and no byte of a multi-byte UTF-8 sequence is one of them.
template <typename Unit>
std::basic_string<Unit> unfoldRuns(std::basic_string_view<Unit> units) {
    std::basic_string<Unit> lines;
    lines.reserve(units.size());
    for (std::size_t i = 0; i < units.size(); ++i) {
        if (units[i] != Unit('\r')) {
            lines.push_back(units[i]);
            continue;
        }
        lines.push_back(Unit('\n'));
        if (i + 1 < units.size() && units[i + 1] == Unit('\n')) ++i;
    }
    std::basic_string<Unit> out;
    out.reserve(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i] == Unit('\n') && i + 1 < lines.size() &&
            (lines[i + 1] == Unit(' ') || lines[i + 1] == Unit('\t'))) {
            ++i;
            continue;
        }
        out.push_back(lines[i]);
    }
    return out;
}

}  // namespace

std::string decoded(Bytes bytes) {
    // As they stand when well-formed, which is nearly always.
    return text::isWellFormedUTF8(bytes) ? std::string(bytes) : text::decodeUTF8(bytes);
}

Slice trim(Slice units) {
    std::size_t start = 0, end = units.size();
    while (start < end && JS::ecmaWhitespace(units[start])) ++start;
    while (end > start && JS::ecmaWhitespace(units[end - 1])) --end;
    return units.substr(start, end - start);
}

Bytes trim(Bytes bytes) {
    for (std::size_t n; (n = spaceAtStart(bytes)) != 0;) bytes.remove_prefix(n);
    for (std::size_t n; (n = spaceAtEnd(bytes)) != 0;) bytes.remove_suffix(n);
    return bytes;
}

std::string jsTrim(std::string_view text) {
    return decoded(trim(Bytes(text)));
}

std::vector<Slice> split(Slice units, char16_t separator) {
    return splitOn(units, separator);
}

std::vector<Bytes> split(Bytes bytes, char separator) {
    return splitOn(bytes, separator);
}

bool containsASCIICaseInsensitive(Slice units, std::string_view needle) {
    // The needle counts in code units, as the haystack does.
    const Units wide = text::toUTF16(needle);
    return containsFolded(units, Slice(wide));
}

bool containsASCIICaseInsensitive(Bytes bytes, std::string_view needle) {
    // A byte of a multi-byte sequence never equals an ASCII one, folded or not.
    return containsFolded(bytes, needle);
}

Units unfoldUnits(Slice units) {
    return unfoldRuns(units);
}

std::string unfold(std::string_view text) {
    return unfoldRuns(text);
}

std::optional<LineUnits> parseLineUnits(Slice line) {
    if (line.empty()) return std::nullopt;
    const std::size_t colon = valueColon(line);
    if (colon == Slice::npos) return std::nullopt;
    const std::vector<Slice> pieces = paramPieces(line.substr(0, colon));
    LineUnits parsed{upper(pieces.front()), {}, line.substr(colon + 1)};
    for (std::size_t i = 1; i < pieces.size(); ++i) {
        const Slice piece = pieces[i];
        const std::size_t equals = piece.find(u'=');
        if (equals == Slice::npos || equals == 0) continue;
        parsed.params.insert_or_assign(upper(piece.substr(0, equals)),
                                       text::fromUTF16(unquoted(piece.substr(equals + 1))));
    }
    return parsed;
}

std::optional<LineBytes> parseLineBytes(Bytes line) {
    if (line.empty()) return std::nullopt;
    const std::size_t colon = valueColon(line);
    if (colon == Bytes::npos) return std::nullopt;
    const Bytes head = line.substr(0, colon);
    const std::size_t nameEnd = pieceEnd(head, 0);
    return LineBytes{upperBytes(head.substr(0, nameEnd)), nameEnd < head.size() ? head.substr(nameEnd + 1) : Bytes(),
                     line.substr(colon + 1)};
}

bool valueIsDate(Bytes params) {
    bool date = false;
    for (std::size_t start = 0; start < params.size() || start == 0;) {
        const std::size_t end = pieceEnd(params, start);
        const Bytes piece = params.substr(start, end - start);
        const std::size_t equals = piece.find('=');
        if (equals != Bytes::npos && equals != 0 && upperBytes(piece.substr(0, equals)) == "VALUE")
            date = unquoted(piece.substr(equals + 1)) == "DATE";
        if (end == params.size()) break;
        start = end + 1;
    }
    return date;
}

std::optional<Line> parseLine(std::string_view line) {
    const Units units = text::toUTF16(line);
    auto parsed = parseLineUnits(units);
    if (!parsed) return std::nullopt;
    return Line{std::move(parsed->name), std::move(parsed->params), text::fromUTF16(parsed->value)};
}

std::string unescapeUnits(Slice units) {
    // The comma pass takes the semicolon too: an escaped ";" is a plain one in a title.
    const Units spaced = replacePairs(units, u'\\', Slice(u"nN"), u' ');
    const Units punctuated = replacePairs(Slice(spaced), u'\\', Slice(u",;"), char16_t(0));
    const Units plain = replacePairs(Slice(punctuated), u'\\', Slice(u"\\"), u'\\');
    return text::fromUTF16(trim(plain));
}

std::string unescape(std::optional<std::string_view> text) {
    if (!text) return std::string();
    if (text->find('\\') == std::string_view::npos) return decoded(trim(*text));
    const std::string spaced = replacePairs(*text, '\\', Bytes("nN"), ' ');
    const std::string punctuated = replacePairs(Bytes(spaced), '\\', Bytes(",;"), char(0));
    const std::string plain = replacePairs(Bytes(punctuated), '\\', Bytes("\\"), '\\');
    return decoded(trim(Bytes(plain)));
}

std::optional<double> durationMillis(Slice units) {
    return duration(units);
}

std::optional<double> durationMillis(Bytes bytes) {
    return duration(bytes);
}

std::optional<DateValue> parseDateUnits(Slice units, const Params* params, const JSDate& dates) {
    bool allDay = false;
    if (params) {
        const auto value = params->find("VALUE");
        allDay = value != params->end() && value->second == "DATE";
    }
    return dateValue(units, allDay, dates);
}

std::optional<DateValue> parseDateBytes(Bytes bytes, bool allDay, const JSDate& dates) {
    return dateValue(bytes, allDay, dates);
}

std::optional<DateValue> parseDateValue(std::optional<std::string_view> text, const Params* params,
                                        const JSDate& dates) {
    if (!text) return std::nullopt;
    const Units units = text::toUTF16(*text);
    return parseDateUnits(trim(units), params, dates);
}

std::optional<JSONObject> findClass(JS::Operand id, const PlannerData& data) {
    const JSONValue* found = record::firstWithId(record::elements(data["classes"]), id);
    if (!found || !found->isObject()) return std::nullopt;
    return *found->objectValue();
}

}  // namespace morvane::ICS
