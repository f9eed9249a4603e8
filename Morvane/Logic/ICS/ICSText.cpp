#include "Morvane/Logic/ICS/ICSText.h"

#include "Morvane/JSON/ASCII.h"
#include "Morvane/JSON/Text.h"
#include "Morvane/Logic/Dates/JSTime.h"
#include "Morvane/Model/RecordReading.h"

namespace morvane::ICS {
namespace {

char16_t lowerASCII(char16_t unit) { return unit >= u'A' && unit <= u'Z' ? char16_t(unit + 32) : unit; }

// Full Unicode upper-casing, the same in every locale.
std::string upper(Slice units) { return text::toUpper(text::fromUTF16(units)); }

// Every occurrence of a two-unit pattern replaced, scanning left to right past each match.
Units replacePairs(Slice units, char16_t first, std::u16string_view seconds, char16_t replacement) {
    Units out;
    out.reserve(units.size());
    for (std::size_t i = 0; i < units.size(); ++i) {
        if (units[i] == first && i + 1 < units.size() && seconds.find(units[i + 1]) != Slice::npos) {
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
std::size_t valueColon(Slice line) {
    std::size_t first = Slice::npos;
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == u'"') {
            quoted = !quoted;
        } else if (line[i] == u':') {
            if (!quoted) return i;
            if (first == Slice::npos) first = i;
        }
    }
    return first;
}

// The part before the value split on semicolons outside double quotes.
std::vector<Slice> paramPieces(Slice head) {
    std::vector<Slice> pieces;
    bool quoted = false;
    std::size_t start = 0;
    for (std::size_t i = 0; i < head.size(); ++i) {
        if (head[i] == u'"') {
            quoted = !quoted;
        } else if (head[i] == u';' && !quoted) {
            pieces.push_back(head.substr(start, i - start));
            start = i + 1;
        }
    }
    pieces.push_back(head.substr(start));
    return pieces;
}

// Digits read as a decimal number in a double; the end of the run in `position`.
double readDigits(Slice units, std::size_t& position) {
    double value = 0;
    for (; position < units.size() && ascii::isDigit(units[position]); ++position) {
        value = value * 10 + (units[position] - u'0');
    }
    return value;
}

// A run of digits at `position` followed by `unit`: its value, and `position` past the unit.
std::optional<double> digitsBefore(Slice units, std::size_t& position, char16_t unit) {
    std::size_t end = position;
    const double value = readDigits(units, end);
    if (end == position || end >= units.size() || units[end] != unit) return std::nullopt;
    position = end + 1;
    return value;
}

double number(Slice units, std::size_t from, std::size_t count) {
    double value = 0;
    for (std::size_t i = from; i < from + count; ++i) value = value * 10 + (units[i] - u'0');
    return value;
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
        if (lines[i] == Unit('\n') && i + 1 < lines.size() && (lines[i + 1] == Unit(' ') || lines[i + 1] == Unit('\t'))) {
            ++i;
            continue;
        }
        out.push_back(lines[i]);
    }
    return out;
}

}  // namespace

Slice trim(Slice units) {
    std::size_t start = 0, end = units.size();
    while (start < end && JS::ecmaWhitespace(units[start])) ++start;
    while (end > start && JS::ecmaWhitespace(units[end - 1])) --end;
    return units.substr(start, end - start);
}

std::string jsTrim(std::string_view text) {
    const Units units = text::toUTF16(text);
    return text::fromUTF16(trim(units));
}

std::vector<Slice> split(Slice units, char16_t separator) {
    std::vector<Slice> pieces;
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

bool containsASCIICaseInsensitive(Slice units, std::string_view needle) {
    // The needle counts in code units, as the haystack does.
    const Units wide = text::toUTF16(needle);
    const Slice lowered = wide;
    if (lowered.empty()) return true;
    if (units.size() < lowered.size()) return false;
    for (std::size_t at = 0; at + lowered.size() <= units.size(); ++at) {
        std::size_t i = 0;
        while (i < lowered.size() && lowerASCII(units[at + i]) == lowerASCII(lowered[i])) ++i;
        if (i == lowered.size()) return true;
    }
    return false;
}

Units unfoldUnits(Slice units) { return unfoldRuns(units); }

std::string unfoldBytes(std::string_view bytes) { return unfoldRuns(bytes); }

std::string unfold(std::string_view text) { return unfoldBytes(text); }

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
        Slice value = piece.substr(equals + 1);
        if (!value.empty() && value.front() == u'"') value.remove_prefix(1);
        if (!value.empty() && value.back() == u'"') value.remove_suffix(1);
        parsed.params.insert_or_assign(upper(piece.substr(0, equals)), text::fromUTF16(value));
    }
    return parsed;
}

std::optional<Line> parseLine(std::string_view line) {
    const Units units = text::toUTF16(line);
    auto parsed = parseLineUnits(units);
    if (!parsed) return std::nullopt;
    return Line{std::move(parsed->name), std::move(parsed->params), text::fromUTF16(parsed->value)};
}

std::string unescapeUnits(Slice units) {
    // The comma pass takes the semicolon too: an escaped ";" is a plain one in a title.
    const Units spaced = replacePairs(units, u'\\', u"nN", u' ');
    const Units punctuated = replacePairs(spaced, u'\\', u",;", 0);
    const Units plain = replacePairs(punctuated, u'\\', u"\\", u'\\');
    return text::fromUTF16(trim(plain));
}

std::string unescape(std::optional<std::string_view> text) {
    return text ? unescapeUnits(text::toUTF16(*text)) : std::string();
}

std::optional<double> durationMillis(Slice units) {
    if (units.empty() || units[0] != u'P') return std::nullopt;
    std::size_t position = 1;
    double days = 0, hours = 0, minutes = 0;
    if (const auto d = digitsBefore(units, position, u'D')) {
        days = *d;
        if (position == units.size()) return days * 1440 * 60000;
    }
    if (position < units.size() && units[position] == u'T') {
        ++position;
        if (const auto h = digitsBefore(units, position, u'H')) hours = *h;
        if (const auto m = digitsBefore(units, position, u'M')) minutes = *m;
    }
    return (hours * 60 + days * 1440 + minutes) * 60000;
}

std::optional<DateValue> parseDateUnits(Slice units, const Params* params, const JSDate& dates) {
    const std::size_t n = units.size();
    if (n != 8 && n != 15 && n != 16) return std::nullopt;
    for (std::size_t i = 0; i < 8; ++i) {
        if (!ascii::isDigit(units[i])) return std::nullopt;
    }
    if (n > 8) {
        if (units[8] != u'T') return std::nullopt;
        for (std::size_t i = 9; i < 15; ++i) {
            if (!ascii::isDigit(units[i])) return std::nullopt;
        }
        if (n == 16 && units[15] != u'Z') return std::nullopt;
    }
    const double year = number(units, 0, 4), month = number(units, 4, 2) - 1, day = number(units, 6, 2);
    bool allDay = n == 8;
    if (params) {
        const auto value = params->find("VALUE");
        allDay = allDay || (value != params->end() && value->second == "DATE");
    }
    if (allDay) return DateValue{JSTime::makeLocal(dates, year, month, day, 0, 0, 0, 0), true};
    const double hours = number(units, 9, 2), minutes = number(units, 11, 2), seconds = number(units, 13, 2);
    if (n == 16) return DateValue{JSTime::makeUTC(year, month, day, hours, minutes, seconds, 0), false};
    return DateValue{JSTime::makeLocal(dates, year, month, day, hours, minutes, seconds, 0), false};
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
