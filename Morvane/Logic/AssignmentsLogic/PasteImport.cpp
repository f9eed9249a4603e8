/*
 * Turns pasted text into rows of cells and reads single cells as a date, type or priority.
 * Splitting decides line by line between tabs and commas, so one paste may mix both. The cell
 * readers work independently of it: an unknown type or priority falls back to a default, while an
 * unreadable date yields no value.
 */
#include "Morvane/Logic/AssignmentsLogic/PasteImport.h"

#include <algorithm>
#include <cmath>

#include "Morvane/JSON/JS.h"
#include "Morvane/JSON/Text.h"
#include "Morvane/Logic/Dates/V8DateParser.h"

namespace morvane::AssignmentsLogic {
namespace {

// Empty pieces are kept so that columns stay aligned: "a,,b" gives three pieces, and an empty line
// gives one empty piece.
std::vector<std::string> split(std::string_view line, char separator) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    for (std::size_t at; (at = line.find(separator, start)) != std::string_view::npos; start = at + 1) {
        pieces.emplace_back(line.substr(start, at - start));
    }
    pieces.emplace_back(line.substr(start));
    return pieces;
}

std::string csvCell(std::string_view cell) {
    // The second test sees what the first one left, so a cell holding a single quote becomes empty
    // and is not shortened twice.
    if (cell.starts_with('"')) cell.remove_prefix(1);
    if (cell.ends_with('"')) cell.remove_suffix(1);
    return JS::trim(cell);
}

template <std::size_t N>
bool isOneOf(const std::string& text, const std::array<std::string_view, N>& names) {
    return std::find(names.begin(), names.end(), text) != names.end();
}

}  // namespace

std::vector<std::vector<std::string>> pastedRows(std::string_view text) {
    std::vector<std::vector<std::string>> rows;
    for (std::string& line : split(JS::trim(text), '\n')) {
        // Windows line ends leave a '\r' behind. It must go before the split, since tab-separated
        // cells are not trimmed later.
        if (line.ends_with('\r')) line.pop_back();
        // One tab makes the whole line tab-separated, so commas inside its cells remain text.
        if (line.find('\t') != std::string::npos) {
            rows.push_back(split(line, '\t'));
            continue;
        }
        std::vector<std::string> cells = split(line, ',');
        for (std::string& cell : cells) cell = csvCell(cell);
        rows.push_back(std::move(cells));
    }
    return rows;
}

std::optional<std::string> pastedDate(std::string_view cell, const PlannerContext& context) {
    const JSDate& dates = context.dates;
    double time = V8DateParser::parse(cell, dates);
    if (std::isnan(time)) {
        if (const auto now = dates.fields(context.now())) {
            // The year is appended only after the cell alone has failed to parse, so a date the
            // parser accepts is never altered.
            time = V8DateParser::parse(std::string(cell) + " " + std::to_string(now->year), dates);
        }
    }
    if (std::isnan(time)) return std::nullopt;
    return dates.dayKey(time);
}

std::string pastedType(std::string_view cell) {
    std::string lowered = text::toLower(cell);
    // The match is exact after lowering: "Quiz" gives "quiz", but " quiz" with a blank in front
    // gives "assignment".
    return isOneOf(lowered, pastedTypes) ? lowered : "assignment";
}

std::string pastedPriority(std::string_view cell) {
    std::string lowered = text::toLower(cell);
    if (isOneOf(lowered, pastedPriorities)) return lowered;
    return lowered == "med" ? "medium" : "none";
}

std::string bulkStatus(std::int64_t filled) {
    if (filled == 0) return "Fill in at least one title to import.";
    return std::to_string(filled) + " assignment" + (filled == 1 ? "" : "s") + " ready to import.";
}

}  // namespace morvane::AssignmentsLogic
