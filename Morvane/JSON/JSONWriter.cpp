#include "Morvane/JSON/JSONWriter.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <type_traits>

#include "Morvane/JSON/JSNumber.h"
#include "Morvane/JSON/Text.h"

namespace morvane {
namespace {

// Appends to a std::string through a raw cursor into its spare room, so that a token costs
// a bounds check and a copy rather than a call. The string gets its final size at the end.
class Output {
public:
    explicit Output(std::string& out) : out_(out) {
        const std::size_t used = out.size();
        out.resize(used + 64);
        cursor_ = out.data() + used;
        limit_ = out.data() + out.size();
    }
    ~Output() { out_.resize(std::size_t(cursor_ - out_.data())); }
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    // Room for n bytes at the cursor; write them, then advance().
    char* room(std::size_t n) {
        if (std::size_t(limit_ - cursor_) < n) grow(n);
        return cursor_;
    }
    void advance(char* end) { cursor_ = end; }
    void put(char c) { *room(1) = c, ++cursor_; }
    void put(std::string_view text) {
        std::memcpy(room(text.size()), text.data(), text.size());
        cursor_ += text.size();
    }

private:
    [[gnu::noinline]] void grow(std::size_t n) {
        const std::size_t used = std::size_t(cursor_ - out_.data());
        out_.resize(std::max(out_.size() * 2, used + n));
        cursor_ = out_.data() + used;
        limit_ = out_.data() + out_.size();
    }

    std::string& out_;
    char* cursor_;
    char* limit_;
};

// Bytes that a string literal cannot hold as they are: the controls, '"' and '\'.
constexpr std::array<bool, 256> kNeedsEscape = [] {
    std::array<bool, 256> table{};
    for (int c = 0; c < 0x20; ++c) table[c] = true;
    table['"'] = table['\\'] = true;
    return table;
}();

// Whether any of 8 bytes is below 0x20, '"' or '\'.
bool anyNeedsEscape(std::uint64_t bytes) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ull, kHigh = 0x8080808080808080ull;
    const auto hasZero = [](std::uint64_t v) { return (v - kOnes) & ~v & kHigh; };
    const std::uint64_t below = (bytes - kOnes * 0x20) & ~bytes & kHigh;  // bytes < 0x20
    return below | hasZero(bytes ^ (kOnes * '"')) | hasZero(bytes ^ (kOnes * '\\'));
}

// Copies n bytes with fixed-size moves that overlap at the end instead of a call: most
// texts in documents are short.
void copyText(char* to, const char* from, std::size_t n) {
    if (n >= 16) {
        for (std::size_t i = 0; i + 16 <= n; i += 16) std::memcpy(to + i, from + i, 16);
        std::memcpy(to + n - 16, from + n - 16, 16);
    } else if (n >= 8) {
        std::memcpy(to, from, 8);
        std::memcpy(to + n - 8, from + n - 8, 8);
    } else if (n >= 4) {
        std::memcpy(to, from, 4);
        std::memcpy(to + n - 4, from + n - 4, 4);
    } else {
        for (std::size_t i = 0; i < n; ++i) to[i] = from[i];
    }
}

// The first byte at or after p that needs an escape, or end; eight bytes at a time.
const char* skipPlain(const char* p, const char* end) {
    while (end - p >= 8) {
        std::uint64_t bytes;
        std::memcpy(&bytes, p, 8);
        if (anyNeedsEscape(bytes)) break;
        p += 8;
    }
    while (p < end && !kNeedsEscape[static_cast<unsigned char>(*p)]) ++p;
    return p;
}

// A text with nothing to escape (by far the common case) is copied whole; else run by
// run around the escapes.
void writeString(std::string_view text, Output& out) {
    const char* p = text.data();
    const char* const end = p + text.size();
    p = skipPlain(p, end);
    if (p == end) {
        char* at = out.room(text.size() + 2);
        *at++ = '"';
        copyText(at, text.data(), text.size());
        at[text.size()] = '"';
        out.advance(at + text.size() + 1);
        return;
    }
    out.put('"');
    p = text.data();
    while (p < end) {
        // Copy the run up to the next byte that needs an escape.
        const char* run = p;
        p = skipPlain(p, end);
        out.put(std::string_view(run, std::size_t(p - run)));
        if (p == end) break;
        const auto byte = static_cast<unsigned char>(*p++);
        switch (byte) {
            case '"':
                out.put("\\\"");
                break;
            case '\\':
                out.put("\\\\");
                break;
            case '\b':
                out.put("\\b");
                break;
            case '\t':
                out.put("\\t");
                break;
            case '\n':
                out.put("\\n");
                break;
            case '\f':
                out.put("\\f");
                break;
            case '\r':
                out.put("\\r");
                break;
            default: {
                constexpr char kHex[] = "0123456789abcdef";
                const char escape[] = {'\\', 'u', '0', '0', kHex[byte >> 4], kHex[byte & 0xF]};
                out.put(std::string_view(escape, sizeof escape));
            }
        }
    }
    out.put('"');
}

[[gnu::always_inline]] inline void writeScalar(const JSONValue& value, Output& out) {
    switch (value.kind()) {
        case JSONValue::Kind::boolean:
            out.put(*value.boolValue() ? "true" : "false");
            break;
        case JSONValue::Kind::number:
            // numberValue() is finite only; NaN and the infinities are written as null.
            if (const std::optional<double> number = value.numberValue()) {
                out.advance(writeJSNumber(*number, out.room(kJSNumberRoom)));
            } else {
                out.put("null");
            }
            break;
        case JSONValue::Kind::string:
            writeString(*value.stringValue(), out);
            break;
        default:
            out.put("null");
            break;
    }
}

// Writes an array that holds no containers (empty ones included) at once, without a
// frame of the walk: most arrays in documents of numbers, such as coordinate pairs.
bool writeScalarArray(const JSONValue::Array& array, Output& out) {
    for (const JSONValue& element : array) {
        if (element.kind() == JSONValue::Kind::array || element.kind() == JSONValue::Kind::object) return false;
    }
    out.put('[');
    for (std::size_t i = 0; i < array.size(); ++i) {
        if (i > 0) out.put(',');
        writeScalar(array[i], out);
    }
    out.put(']');
    return true;
}

using MemberRef = std::pair<const std::string*, const JSONValue*>;

// One open container of the walk. Objects are walked through an iterator in property
// order, or, for the sorted-key text, through their members sorted by key.
template <bool sortKeys>
struct Frame {
    const JSONValue::Array* array = nullptr;
    std::conditional_t<sortKeys, std::vector<MemberRef>, JSONObject::Iterator> members;
    std::size_t index = 0;
};

// Writes a value of any depth from a work list of open containers: no recursion.
template <bool sortKeys>
void writeTree(const JSONValue& root, std::string& text) {
    Output out(text);
    std::vector<Frame<sortKeys>> open;
    // Writes a scalar or an empty container; opens a non-empty one and says so.
    auto write = [&](const JSONValue& value) {
        switch (value.kind()) {
            case JSONValue::Kind::array: {
                const JSONValue::Array& array = *value.arrayValue();
                if (writeScalarArray(array, out)) return false;
                out.put('[');
                Frame<sortKeys> frame;
                frame.array = &array;
                open.push_back(std::move(frame));
                return true;
            }
            case JSONValue::Kind::object: {
                const JSONObject& object = *value.objectValue();
                if (object.isEmpty()) {
                    out.put("{}");
                    return false;
                }
                out.put('{');
                Frame<sortKeys> frame;
                if constexpr (sortKeys) {
                    frame.members.reserve(object.count());
                    for (const auto& [key, member] : object) frame.members.emplace_back(&key, &member);
                    std::sort(frame.members.begin(), frame.members.end(), [](const MemberRef& a, const MemberRef& b) {
                        return text::compareUTF16(*a.first, *b.first) < 0;
                    });
                } else {
                    frame.members = object.begin();
                }
                open.push_back(std::move(frame));
                return true;
            }
            default:
                writeScalar(value, out);
                return false;
        }
    };
    write(root);
    while (!open.empty()) {
        // Scalars are written in the loop; a nested container interrupts it and is taken
        // up first. `top` must not be used once write() has opened one.
        Frame<sortKeys>& top = open.back();
        bool opened = false;
        if (top.array) {
            const JSONValue::Array& array = *top.array;
            while (!opened && top.index < array.size()) {
                if (top.index > 0) out.put(',');
                opened = write(array[top.index++]);
            }
            if (!opened) out.put(']');
        } else if constexpr (sortKeys) {
            const std::vector<MemberRef>& members = top.members;
            while (!opened && top.index < members.size()) {
                if (top.index > 0) out.put(',');
                const auto [key, member] = members[top.index++];
                writeString(*key, out);
                out.put(':');
                opened = write(*member);
            }
            if (!opened) out.put('}');
        } else {
            while (!opened && top.members != JSONObject::Sentinel{}) {
                if (top.index++ > 0) out.put(',');
                const auto [key, member] = *top.members;
                ++top.members;
                writeString(key, out);
                out.put(':');
                opened = write(member);
            }
            if (!opened) out.put('}');
        }
        if (!opened) open.pop_back();
    }
}

}  // namespace

void JSONWriter::write(const JSONValue& value, std::string& out) {
    writeTree<false>(value, out);
}

void JSONWriter::writeString(std::string_view text, std::string& out) {
    Output output(out);
    morvane::writeString(text, output);
}

std::string syncStable(const JSONValue& value) {
    std::string out;
    writeTree<true>(value, out);
    return out;
}

}  // namespace morvane
