#include "Morvane/Model/RecordReading.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Morvane/JSON/JS.h"
#include "Morvane/JSON/Text.h"

namespace morvane::record {

std::optional<std::int64_t> wholeNumber(double x) {
    const double whole = std::trunc(x);
    // -2^63 is the least 64-bit integer; 2^63 is one past the greatest.
    if (!(whole >= -0x1p63 && whole < 0x1p63)) return std::nullopt;
    return static_cast<std::int64_t>(whole);
}

std::int64_t saturatedWholeNumber(double x) {
    if (std::isnan(x)) return 0;
    if (const auto whole = wholeNumber(x)) return *whole;
    return x > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
}

std::optional<std::int64_t> exactWholeNumber(double x) {
    if (std::trunc(x) != x) return std::nullopt;
    return wholeNumber(x);
}

std::vector<std::int64_t> wholeNumbers(Property value) {
    std::vector<std::int64_t> out;
    if (!value) return out;
    if (auto elements = value->arrayValue()) {
        for (const JSONValue& element : *elements) {
            if (auto number = element.numberValue()) {
                if (auto whole = wholeNumber(*number)) out.push_back(*whole);
            }
        }
    }
    return out;
}

std::optional<std::int64_t> positiveWholeNumber(Property value) {
    if (!value) return std::nullopt;
    const auto number = value->numberValue();
    if (!number || !(*number > 0)) return std::nullopt;
    return wholeNumber(*number);
}

std::optional<std::string> text(Property value) {
    if (!value) return std::nullopt;
    return value->stringValue();
}

std::optional<std::string> nonEmptyText(Property value) {
    auto found = text(value);
    if (found && found->empty()) return std::nullopt;
    return found;
}

std::string textOrConverted(Property value) {
    if (!value) return "";
    if (auto found = value->stringValue()) return *found;
    return JS::toString(value);
}

std::optional<std::string> truthyText(Property value) {
    if (!JS::truthy(value)) return std::nullopt;
    return JS::toString(value);
}

bool isText(Property value, std::string_view expected) {
    if (!value) return false;
    const auto found = value->stringValue();
    return found && text::equal(*found, expected);
}

const JSONValue::Array& elements(Property value) {
    static const JSONValue::Array none;
    if (value) {
        if (auto found = value->arrayValue()) return *found;
    }
    return none;
}

bool holdsId(const JSONValue::Array& records, JS::Operand id) {
    return firstWithId(records, id) != nullptr;
}

const JSONValue* firstWithId(const JSONValue::Array& records, JS::Operand id) {
    const auto found =
        std::ranges::find_if(records, [&](const JSONValue& element) { return JS::strictEquals(element["id"], id); });
    return found == records.end() ? nullptr : &*found;
}

std::optional<JS::Key> strictKey(JS::Operand value) {
    if (!JS::strictEquals(value, value)) return std::nullopt;
    return JS::Key(value, 0);
}

IdIndex::IdIndex(const JSONValue::Array& records, std::string_view member) {
    byId_.reserve(records.size());
    for (const JSONValue& element : records) {
        if (auto key = strictKey(element[member])) byId_.emplace(std::move(*key), &element);
    }
}

void IdIndex::add(JS::Operand id) {
    if (auto key = strictKey(id)) byId_.emplace(std::move(*key), nullptr);
}

const JSONValue* IdIndex::find(JS::Operand id) const {
    const auto key = strictKey(id);
    if (!key) return nullptr;
    const auto found = byId_.find(*key);
    return found == byId_.end() ? nullptr : found->second;
}

bool IdIndex::contains(JS::Operand id) const {
    const auto key = strictKey(id);
    return key && byId_.contains(*key);
}

}  // namespace morvane::record
