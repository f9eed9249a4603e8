#include "Morvane/JSON/JS.h"

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/uniset.h>

#include <locale.h>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>

#include "Morvane/ICUSupport.h"
#include "Morvane/JSON/ASCII.h"
#include "Morvane/JSON/JSNumber.h"
#include "Morvane/JSON/Text.h"

namespace morvane::JS {
namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

using Kind = JSONValue::Kind;

// The payload of a number, NaN and the infinities included. numberValue() answers
// for finite numbers only, so the others are told apart by IEEE equality.
double numberOf(const JSONValue& value) {
    if (const std::optional<double> finite = value.numberValue()) return *finite;
    if (value == JSONValue(kInfinity)) return kInfinity;
    if (value == JSONValue(-kInfinity)) return -kInfinity;
    return kNaN;
}

// Arrays and objects become text when an operator needs a primitive.
bool isTextual(const JSONValue* value) {
    return value && (value->kind() == Kind::string || value->kind() == Kind::array || value->kind() == Kind::object);
}

void appendPrimitiveText(const JSONValue* value, std::string& out) {
    if (!value) {
        out += "undefined";
        return;
    }
    switch (value->kind()) {
        case Kind::boolean:
            out += *value->boolValue() ? "true" : "false";
            return;
        case Kind::number:
            appendJSNumberString(numberOf(*value), out);
            return;
        case Kind::string:
            out += *value->stringValue();
            return;
        case Kind::object:
            out += "[object Object]";
            return;
        case Kind::null:
            out += "null";
            return;
        case Kind::array:
            break;
    }
}

// Array.prototype.join(",") all the way down, with a work list: nesting depth is
// the document's to choose.
void appendArrayText(const JSONValue::Array& array, std::string& out) {
    std::vector<std::pair<const JSONValue::Array*, std::size_t>> pending = {{&array, 0}};
    while (!pending.empty()) {
        auto& [elements, next] = pending.back();
        if (next == elements->size()) {
            pending.pop_back();
            continue;
        }
        if (next > 0) out += ',';
        const JSONValue& element = (*elements)[next++];
        if (const auto nested = element.arrayValue()) {
            pending.emplace_back(nested.get(), 0);
        } else if (!element.isNull()) {
            appendPrimitiveText(&element, out);
        }
    }
}

const icu::UnicodeSet& whitespaceSet() {
    static const icu::UnicodeSet* const set = [] {
        UErrorCode status = U_ZERO_ERROR;
        auto* built = new icu::UnicodeSet(
            icu::UnicodeString(u"[[:Zs:][:Zl:][:Zp:][\\u0009-\\u000D\\u0085\\u00A0\\uFEFF\\u2028\\u2029]]"), status);
        if (U_FAILURE(status)) icusupport::missingData("the JavaScript white space set", status);
        built->freeze();  // frozen sets are safe to read from any thread
        return built;
    }();
    return *set;
}

}  // namespace

// Digits of 0x, 0o and 0b literals: ASCII and their fullwidth forms.
int radixDigit(char32_t c) {
    if (c < 0x80 && ascii::isHexDigit(int(c))) return ascii::hexValue(int(c));
    if (c >= 0xFF10 && c <= 0xFF19) return int(c - 0xFF10);
    if (c >= 0xFF21 && c <= 0xFF26) return int(c - 0xFF21) + 10;
    if (c >= 0xFF41 && c <= 0xFF46) return int(c - 0xFF41) + 10;
    return -1;
}

namespace {

// Step by step in doubles, as the web engine's ancestor did; a long literal may
// therefore differ from JavaScript's correctly rounded value in its last bits.
double radixLiteral(std::string_view digits, int radix) {
    if (digits.empty()) return kNaN;
    double value = 0;
    for (std::size_t position = 0; position < digits.size();) {
        const int digit = radixDigit(text::nextScalar(digits, position));
        if (digit < 0 || digit >= radix) return kNaN;
        value = value * radix + digit;
    }
    return value;
}

// Whether the whole text is [+-]?(\d+(\.\d*)?|\.\d+)([eE][+-]?\d+)? with ASCII digits.
bool isDecimalLiteral(std::string_view t) {
    std::size_t i = 0;
    const auto digits = [&] {
        const std::size_t start = i;
        while (i < t.size() && ascii::isDigit(t[i])) ++i;
        return i - start;
    };
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    const std::size_t integerDigits = digits();
    std::size_t fractionDigits = 0;
    if (i < t.size() && t[i] == '.') {
        ++i;
        fractionDigits = digits();
    }
    if (integerDigits == 0 && fractionDigits == 0) return false;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
        if (digits() == 0) return false;
    }
    return i == t.size();
}

// Correctly rounded, overflowing to ±Infinity and underflowing to a signed zero,
// whatever the process locale says a decimal point is.
double decimalLiteral(const std::string& literal) {
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    return strtod_l(literal.c_str(), nullptr, cLocale);
}

icu::Collator& collator() {
    return icusupport::perThread("the en-US collator", [](UErrorCode& status) {
        std::unique_ptr<icu::Collator> created(icu::Collator::createInstance(icu::Locale("en_US"), status));
        // Canonically equivalent texts compare equal, as they are equal everywhere else.
        if (created) created->setAttribute(UCOL_NORMALIZATION_MODE, UCOL_ON, status);
        return created;
    });
}

}  // namespace

bool truthy(Operand value) {
    const JSONValue* v = value.get();
    if (!v) return false;
    switch (v->kind()) {
        case Kind::boolean:
            return *v->boolValue();
        case Kind::number: {
            const double x = numberOf(*v);
            return x != 0 && !std::isnan(x);
        }
        case Kind::string:
            return !v->stringValue()->empty();
        case Kind::array:
        case Kind::object:
            return true;
        case Kind::null:
            return false;
    }
    return false;
}

double toNumber(Operand value) {
    const JSONValue* v = value.get();
    if (!v) return kNaN;
    switch (v->kind()) {
        case Kind::boolean:
            return *v->boolValue() ? 1 : 0;
        case Kind::number:
            return numberOf(*v);
        case Kind::string:
            return stringToNumber(*v->stringValue());
        case Kind::array:
            return stringToNumber(toString(value));
        case Kind::object:
            return kNaN;
        case Kind::null:
            return 0;
    }
    return kNaN;
}

std::string toString(Operand value) {
    std::string out;
    if (const auto array = value.get() ? value.get()->arrayValue() : std::nullopt) {
        appendArrayText(*array, out);
    } else {
        appendPrimitiveText(value.get(), out);
    }
    return out;
}

double stringToNumber(std::string_view text) {
    const std::string trimmed = trim(text);
    if (trimmed.empty()) return 0;
    if (trimmed == "Infinity" || trimmed == "+Infinity") return kInfinity;
    if (trimmed == "-Infinity") return -kInfinity;
    if (trimmed.size() >= 2 && trimmed[0] == '0') {
        const char prefix = trimmed[1];
        const int radix = prefix == 'x' || prefix == 'X'   ? 16
                          : prefix == 'o' || prefix == 'O' ? 8
                          : prefix == 'b' || prefix == 'B' ? 2
                                                           : 0;
        if (radix != 0) return radixLiteral(std::string_view(trimmed).substr(2), radix);
    }
    return isDecimalLiteral(trimmed) ? decimalLiteral(trimmed) : kNaN;
}

bool jsWhitespace(char32_t scalar) {
    if (scalar < 0x80) return scalar == ' ' || (scalar >= 0x09 && scalar <= 0x0D);
    return whitespaceSet().contains(static_cast<UChar32>(scalar));
}

std::string trim(std::string_view text) {
    std::size_t start = 0;
    for (std::size_t next = 0; start < text.size(); start = next) {
        if (!jsWhitespace(text::nextScalar(text, next))) break;
    }
    std::size_t end = text.size();
    while (end > start) {
        std::size_t lead = end - 1;
        while (lead > start && (static_cast<unsigned char>(text[lead]) & 0xC0) == 0x80) --lead;
        std::size_t position = lead;
        if (!jsWhitespace(text::nextScalar(text, position))) break;
        end = lead;
    }
    return std::string(text.substr(start, end - start));
}

double parseDecimalInt(std::string_view text, bool (*isSpace)(char32_t)) {
    std::size_t start = 0;
    for (std::size_t next = 0; start < text.size(); start = next) {
        if (!isSpace(text::nextScalar(text, next))) break;
    }
    std::string_view rest = text.substr(start);
    double sign = 1;
    if (!rest.empty() && (rest.front() == '-' || rest.front() == '+')) {
        if (rest.front() == '-') sign = -1;
        rest.remove_prefix(1);
    }
    std::size_t digits = 0;
    while (digits < rest.size() && ascii::isDigit(rest[digits])) ++digits;
    if (digits == 0) return kNaN;
    return sign * decimalLiteral(std::string(rest.substr(0, digits)));
}

double round(double x) {
    if (std::isnan(x) || std::isinf(x)) return x;
    const double f = std::floor(x);
    return x - f >= 0.5 ? f + 1 : f;
}

JSONValue add(Operand left, Operand right) {
    if (isTextual(left.get()) || isTextual(right.get())) return JSONValue(toString(left) + toString(right));
    return JSONValue(toNumber(left) + toNumber(right));
}

double max(double a, double b) {
    if (std::isnan(a) || std::isnan(b)) return kNaN;
    if (a == 0 && b == 0) return std::signbit(a) && std::signbit(b) ? -0.0 : 0.0;
    return a > b ? a : b;
}

double min(double a, double b) {
    if (std::isnan(a) || std::isnan(b)) return kNaN;
    if (a == 0 && b == 0) return std::signbit(a) || std::signbit(b) ? -0.0 : 0.0;
    return a <= b ? a : b;
}

double maxOf(std::span<const double> values) {
    double best = -kInfinity;
    for (const double x : values) {
        best = max(best, x);
        if (std::isnan(best)) break;
    }
    return best;
}

double minOf(std::span<const double> values) {
    double best = kInfinity;
    for (const double x : values) {
        best = min(best, x);
        if (std::isnan(best)) break;
    }
    return best;
}

bool strictEquals(Operand left, Operand right) {
    const JSONValue* a = left.get();
    const JSONValue* b = right.get();
    if (!a || !b) return !a && !b;
    if (a->kind() != b->kind()) return false;
    switch (a->kind()) {
        case Kind::boolean:
            return *a->boolValue() == *b->boolValue();
        case Kind::number:
            return numberOf(*a) == numberOf(*b);
        case Kind::string:
            return text::equal(*a->stringValue(), *b->stringValue());
        case Kind::null:
            return true;
        case Kind::array:
        case Kind::object:
            return false;
    }
    return false;
}

bool greaterThan(Operand left, Operand right) {
    if (isTextual(left.get()) && isTextual(right.get())) {
        const auto l = left.get()->stringValue();
        const auto r = right.get()->stringValue();
        if (l && r) return text::compareUTF16(*l, *r) > 0;
        return text::compareUTF16(toString(left), toString(right)) > 0;
    }
    return toNumber(left) > toNumber(right);
}

int localeCompare(std::string_view a, std::string_view b) {
    return icusupport::compare(collator(), a, b);
}

Key::Key(Operand value, std::int64_t reference) {
    const JSONValue* v = value.get();
    if (!v) {
        key_ = Undefined{};
        return;
    }
    switch (v->kind()) {
        case Kind::boolean:
            key_ = *v->boolValue();
            break;
        case Kind::number: {
            const double x = numberOf(*v);
            key_ = std::isnan(x) ? kNaN : x == 0 ? 0.0 : x;  // one NaN, one zero
            break;
        }
        case Kind::string:
            key_ = *v->stringValue();
            break;
        case Kind::array:
        case Kind::object:
            key_ = Reference{reference};
            break;
        case Kind::null:
            key_ = Null{};
            break;
    }
}

bool operator==(const Key& a, const Key& b) {
    if (a.key_.index() != b.key_.index()) return false;
    if (const auto* x = std::get_if<double>(&a.key_)) {
        const double y = std::get<double>(b.key_);
        return *x == y || (std::isnan(*x) && std::isnan(y));
    }
    if (const auto* x = std::get_if<std::string>(&a.key_)) return text::equal(*x, std::get<std::string>(b.key_));
    return a.key_ == b.key_;
}

std::size_t Key::hash() const {
    const std::size_t kind = key_.index() * 0x9E3779B97F4A7C15ull;
    return kind ^ std::visit(
                      [](const auto& key) -> std::size_t {
                          using K = std::decay_t<decltype(key)>;
                          if constexpr (std::is_same_v<K, bool> || std::is_same_v<K, double>) {
                              return std::hash<K>{}(key);  // NaN and zero come normalised
                          } else if constexpr (std::is_same_v<K, std::string>) {
                              return text::hash(key);
                          } else if constexpr (std::is_same_v<K, Reference>) {
                              return std::hash<std::int64_t>{}(key.number);
                          } else {
                              return 0;
                          }
                      },
                      key_);
}

std::vector<std::pair<std::string, JSONValue>> assignEntries(Operand source) {
    std::vector<std::pair<std::string, JSONValue>> entries;
    const JSONValue* v = source.get();
    if (!v) return entries;
    if (const auto text = v->stringValue()) {
        const std::u16string units = text::toUTF16(*text);
        entries.reserve(units.size());
        for (std::size_t i = 0; i < units.size(); ++i) {
            // A unit on its own: half of a surrogate pair is no scalar and becomes U+FFFD.
            entries.emplace_back(std::to_string(i), JSONValue(text::fromUTF16(std::u16string_view(&units[i], 1))));
        }
    } else if (const auto array = v->arrayValue()) {
        entries.reserve(array->size());
        for (std::size_t i = 0; i < array->size(); ++i) entries.emplace_back(std::to_string(i), (*array)[i]);
    } else if (const auto object = v->objectValue()) {
        entries.reserve(object->count());
        for (const auto& [key, member] : *object) entries.emplace_back(key, member);
    }
    return entries;
}

JSONObject assign(std::initializer_list<Operand> sources) {
    JSONObject target;
    for (const Operand& source : sources) {
        for (auto& [key, value] : assignEntries(source)) target.set(key, std::move(value));
    }
    return target;
}

}  // namespace morvane::JS
