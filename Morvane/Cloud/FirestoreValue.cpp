#include "Morvane/Cloud/FirestoreValue.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Morvane/JSON/DecimalText.h"
#include "Morvane/JSON/JS.h"
#include "Morvane/JSON/JSONWriter.h"
#include "Morvane/JSON/Text.h"

namespace morvane::FirestoreValue {

namespace {

constexpr double kMaxSafeInteger = 9007199254740991;  // 2^53 - 1

JSONValue typed(std::string_view type, JSONValue value) {
    return JSONObject{{type, std::move(value)}};
}

JSONValue encodeNumber(double n) {
    if (std::isnan(n)) return typed("doubleValue", "NaN");
    if (std::isinf(n)) return typed("doubleValue", n > 0 ? "Infinity" : "-Infinity");
    if (n == std::trunc(n) && std::fabs(n) <= kMaxSafeInteger && !(n == 0 && std::signbit(n))) {
        return typed("integerValue", std::to_string(static_cast<std::int64_t>(n)));
    }
    return typed("doubleValue", n);
}

// One level of the walk: the typed value being built and where its members come from.
// Deep values are encoded and decoded from a work list: 10,000 levels are legal documents.
struct Pending {
    const JSONValue* source;
    JSONValue* target;
};

// The members of a typed value that decoding reads, found in one pass over its members
// rather than one lookup per kind: a typed value almost always has exactly one member.
enum TypeName { kString, kInteger, kDouble, kBoolean, kNull, kMap, kArray, kTimestamp, kReference, kBytes, kTypeCount };
constexpr std::array<std::string_view, kTypeCount> kTypeNames = {
    "stringValue", "integerValue", "doubleValue",    "booleanValue",   "nullValue",
    "mapValue",    "arrayValue",   "timestampValue", "referenceValue", "bytesValue"};

using TypedMembers = std::array<const JSONValue*, kTypeCount>;

TypedMembers typedMembers(const JSONObject& object) {
    TypedMembers found{};
    for (const auto& [key, value] : object) {
        // Distinct ASCII texts are never canonically equivalent, so bytes decide for them.
        const bool ascii = text::isASCII(key);
        for (std::size_t i = 0; i < kTypeCount; ++i) {
            if (ascii ? key == kTypeNames[i] : text::equal(key, kTypeNames[i])) {
                found[i] = &value;
                break;
            }
        }
    }
    return found;
}

const std::string* textOf(const JSONValue* member) {
    return member ? member->stringValue().get() : nullptr;
}

// The value of a typed value that holds no container, or no value when it holds one or is
// not understood.
std::optional<JSONValue> decodeScalar(const TypedMembers& typed) {
    // Texts are copied as values: they are well-formed already.
    if (textOf(typed[kString])) return *typed[kString];
    if (const JSONValue* integer = typed[kInteger]) {
        if (const std::string* text = textOf(integer))
            return JSONValue(decimal::read(*text, decimal::Edges::nearest).value_or(0));
        if (integer->kind() == JSONValue::Kind::number) return *integer;
    }
    if (const JSONValue* number = typed[kDouble]) {
        if (number->kind() == JSONValue::Kind::number) return *number;
        if (const std::string* text = textOf(number)) {
            if (*text == "NaN") return JSONValue(std::nan(""));
            if (*text == "Infinity") return JSONValue(HUGE_VAL);
            if (*text == "-Infinity") return JSONValue(-HUGE_VAL);
            return JSONValue(decimal::read(*text, decimal::Edges::nearest).value_or(std::nan("")));
        }
    }
    if (const JSONValue* flag = typed[kBoolean]; flag && flag->boolValue()) return JSONValue(*flag->boolValue());
    if (typed[kNull]) return JSONValue();
    return std::nullopt;
}

}  // namespace

JSONValue encode(const JSONValue& value) {
    JSONValue root;
    std::vector<Pending> work{{&value, &root}};
    while (!work.empty()) {
        const auto [source, target] = work.back();
        work.pop_back();
        switch (source->kind()) {
            case JSONValue::Kind::boolean:
                *target = typed("booleanValue", *source->boolValue());
                break;
            case JSONValue::Kind::number:
                *target = encodeNumber(JS::toNumber(*source));  // NaN and the infinities included
                break;
            case JSONValue::Kind::string:
                *target = typed("stringValue", *source->stringValue());
                break;
            case JSONValue::Kind::null:
                *target = typed("nullValue", JSONValue());
                break;
            case JSONValue::Kind::array: {
                const JSONValue::Array& elements = *source->arrayValue();
                *target = typed("arrayValue", JSONObject{{"values", JSONValue::Array(elements.size())}});
                JSONValue::Array* values = target->mutableMember("arrayValue")->mutableMember("values")->mutableArray();
                for (std::size_t i = 0; i < elements.size(); ++i) work.push_back({&elements[i], &(*values)[i]});
                break;
            }
            case JSONValue::Kind::object: {
                const JSONObject& members = *source->objectValue();
                JSONObject fields;
                for (const auto& [name, member] : members) fields.set(name, JSONValue());
                *target = typed("mapValue", JSONObject{{"fields", std::move(fields)}});
                JSONValue* out = target->mutableMember("mapValue")->mutableMember("fields");
                for (const auto& [name, member] : members) work.push_back({&member, out->mutableMember(name)});
                break;
            }
        }
    }
    return root;
}

JSONValue decode(const JSONValue& wire) {
    // One open container, decoded bottom-up: its members are set as each is finished, so no
    // member is looked up again to be filled in.
    struct Frame {
        bool isArray = false;
        std::vector<std::pair<std::string_view, const JSONValue*>> members;  // a map's fields by name
        const JSONValue::Array* elements = nullptr;                          // an array's values
        std::size_t next = 0;
        JSONObject fields;
        JSONValue::Array values;

        [[nodiscard]] std::size_t size() const { return isArray ? (elements ? elements->size() : 0) : members.size(); }
        [[nodiscard]] const JSONValue& child(std::size_t i) const {
            return isArray ? (*elements)[i] : *members[i].second;
        }
        void add(std::size_t i, JSONValue&& value) {
            if (isArray) {
                values.push_back(std::move(value));
            } else {
                fields.set(members[i].first, std::move(value));
            }
        }
    };
    std::vector<Frame> frames;
    // A scalar into `out`, or a new frame for a container (`out` untouched).
    const auto begin = [&frames](const JSONValue& source, JSONValue& out) {
        const auto object = source.objectValue();
        if (!object) return;  // null
        const TypedMembers typed = typedMembers(*object);
        if (auto scalar = decodeScalar(typed)) {
            out = std::move(*scalar);
            return;
        }
        if (const JSONValue* map = typed[kMap]; map && map->isObject()) {
            Frame frame;
            if (const auto fields = (*map)["fields"]; fields && fields->isObject()) {
                frame.members.reserve(fields->objectValue()->count());
                for (const auto& [name, member] : *fields->objectValue()) frame.members.emplace_back(name, &member);
            }
            // By scalar value, which is the byte order of UTF-8.
            std::sort(frame.members.begin(), frame.members.end(),
                      [](const auto& a, const auto& b) { return a.first < b.first; });
            frames.push_back(std::move(frame));
            return;
        }
        if (const JSONValue* array = typed[kArray]; array && array->isObject()) {
            Frame frame;
            frame.isArray = true;
            const auto values = (*array)["values"];
            frame.elements = values ? values->arrayValue().get() : nullptr;
            frame.values.reserve(frame.size());
            frames.push_back(std::move(frame));
            return;
        }
        for (const TypeName type : {kTimestamp, kReference, kBytes}) {
            if (textOf(typed[type])) {
                out = *typed[type];
                return;
            }
        }
    };
    JSONValue root;
    begin(wire, root);
    while (!frames.empty()) {
        Frame& top = frames.back();
        if (top.next < top.size()) {
            const std::size_t i = top.next++;
            JSONValue value;
            const std::size_t depth = frames.size();
            begin(top.child(i), value);
            if (frames.size() == depth) top.add(i, std::move(value));  // else `top` may have moved
            continue;
        }
        JSONValue done = top.isArray ? JSONValue(std::move(top.values)) : JSONValue(std::move(top.fields));
        frames.pop_back();
        if (frames.empty()) {
            root = std::move(done);
        } else {
            frames.back().add(frames.back().next - 1, std::move(done));
        }
    }
    return root;
}

void writeEncoded(const JSONValue& value, std::string& out) {
    // One open container of the walk: an array's elements or an object's members, in order.
    struct Open {
        const JSONValue::Array* elements = nullptr;
        std::optional<JSONObject::Iterator> members;
        std::size_t index = 0;
    };
    std::vector<Open> open;
    // Writes a scalar whole, or opens a container and says so.
    const auto begin = [&](const JSONValue& item) {
        switch (item.kind()) {
            case JSONValue::Kind::array:
                out += R"({"arrayValue":{"values":[)";
                open.push_back(Open{&*item.arrayValue(), std::nullopt, 0});
                return;
            case JSONValue::Kind::object:
                out += R"({"mapValue":{"fields":{)";
                open.push_back(Open{nullptr, item.objectValue()->begin(), 0});
                return;
            case JSONValue::Kind::number: {
                const double n = JS::toNumber(item);
                if (std::isnan(n) || std::isinf(n) || n != std::trunc(n) || std::fabs(n) > kMaxSafeInteger ||
                    (n == 0 && std::signbit(n))) {
                    out += wireText(encodeNumber(n));
                } else {
                    out += R"({"integerValue":")";
                    out += std::to_string(static_cast<std::int64_t>(n));
                    out += "\"}";
                }
                return;
            }
            case JSONValue::Kind::string:
                out += R"({"stringValue":)";
                JSONWriter::writeString(*item.stringValue(), out);
                out += '}';
                return;
            case JSONValue::Kind::boolean:
                out += *item.boolValue() ? R"({"booleanValue":true})" : R"({"booleanValue":false})";
                return;
            case JSONValue::Kind::null:
                out += R"({"nullValue":null})";
                return;
        }
    };
    begin(value);
    while (!open.empty()) {
        Open& top = open.back();
        if (top.elements) {
            if (top.index == top.elements->size()) {
                out += "]}}";
                open.pop_back();
                continue;
            }
            if (top.index++ > 0) out += ',';
            begin((*top.elements)[top.index - 1]);  // may reallocate `open`: `top` is not used after
            continue;
        }
        if (*top.members == JSONObject::Sentinel{}) {
            out += "}}}";
            open.pop_back();
            continue;
        }
        if (top.index++ > 0) out += ',';
        const auto [key, member] = **top.members;
        ++*top.members;
        JSONWriter::writeString(key, out);
        out += ':';
        begin(member);
    }
}

RemoteDocument document(const JSONValue& wire) {
    RemoteDocument result{true, {}, std::nullopt};
    if (const auto fields = wire["fields"]; fields && fields->isObject()) {
        for (const auto& [name, value] : *fields->objectValue()) result.fields.emplace(name, decode(value));
    }
    if (const auto updateTime = wire["updateTime"]; updateTime && updateTime->stringValue()) {
        result.updateTime = *updateTime->stringValue();
    }
    return result;
}

std::string wireText(const JSONValue& wire) {
    std::string text;
    JSONWriter::write(wire, text);
    // A zero double is only ever a negative zero: a positive one travels as "integerValue".
    // Quotes inside texts are escaped, so the pattern matches typed values only.
    // Rebuilt piece by piece: g++ 12 misreads an insert into the middle of a string at -O3.
    constexpr std::string_view kZero = "\"doubleValue\":0}";
    std::string out;
    std::size_t copied = 0;
    for (std::size_t at = text.find(kZero); at != std::string::npos; at = text.find(kZero, at + kZero.size())) {
        const std::size_t zero = at + kZero.size() - 2;
        out.append(text, copied, zero - copied);
        out += '-';
        copied = zero;
    }
    if (copied == 0) return text;
    out.append(text, copied, std::string::npos);
    return out;
}

}  // namespace morvane::FirestoreValue
