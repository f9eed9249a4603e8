#include "Morvane/JSON/JSONWriter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <type_traits>

#include "Morvane/JSON/JSNumber.h"
#include "Morvane/JSON/Text.h"
#include "Morvane/JSON/internal/DecimalDigits.h"
#include "Morvane/JSON/internal/JSONStringScan.h"

namespace morvane {
namespace {

// Writes through a raw cursor into spare room, so that a token costs a bounds check and a
// copy rather than a call: either appending to a std::string, which gets its final size at
// the end, or into the buffer that each thread keeps for large texts (see writeText),
// which is never zero-filled.
class Output {
public:
    explicit Output(std::string& out) : string_(&out) {
        const std::size_t used = out.size();
        out.resize(used + 64);
        cursor_ = out.data() + used;
        limit_ = out.data() + out.size();
    }
    Output() : buffer_(std::move(kept.buffer)), capacity_(kept.capacity) {
        kept.capacity = 0;  // the buffer is this output's until it ends
        if (!buffer_) {
            capacity_ = 4096;
            buffer_ = std::make_unique_for_overwrite<char[]>(capacity_);
        }
        cursor_ = buffer_.get();
        limit_ = cursor_ + capacity_;
    }
    ~Output() {
        if (string_) {
            string_->resize(std::size_t(cursor_ - string_->data()));
        } else if (capacity_ <= kKeptBytes) {
            kept.buffer = std::move(buffer_);
            kept.capacity = capacity_;
        }
    }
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

    // The text built in the thread's buffer.
    [[nodiscard]] std::string_view built() const { return {buffer_.get(), std::size_t(cursor_ - buffer_.get())}; }

private:
    static constexpr std::size_t kKeptBytes = std::size_t(64) << 20;
    struct Kept {
        std::unique_ptr<char[]> buffer;
        std::size_t capacity = 0;
    };
    static thread_local Kept kept;

    [[gnu::noinline]] void grow(std::size_t n) {
        if (string_) {
            const std::size_t used = std::size_t(cursor_ - string_->data());
            string_->resize(std::max(string_->size() * 2, used + n));
            cursor_ = string_->data() + used;
            limit_ = string_->data() + string_->size();
            return;
        }
        const std::size_t used = std::size_t(cursor_ - buffer_.get());
        capacity_ = std::max(capacity_ * 2, used + n);
        auto larger = std::make_unique_for_overwrite<char[]>(capacity_);
        std::memcpy(larger.get(), buffer_.get(), used);
        buffer_ = std::move(larger);
        cursor_ = buffer_.get() + used;
        limit_ = buffer_.get() + capacity_;
    }

    std::string* string_ = nullptr;
    std::unique_ptr<char[]> buffer_;
    std::size_t capacity_ = 0;
    char* cursor_;
    char* limit_;
};

thread_local Output::Kept Output::kept;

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

// A text with nothing to escape (by far the common case) is copied whole; else run by
// run around the escapes. A member's key comes with the comma before it (when `comma`) and
// the colon after it (when `colon`), under the same bounds check.
void writeString(std::string_view text, Output& out, bool comma = false, bool colon = false) {
    const char* p = text.data();
    const char* const end = p + text.size();
    if (!hasJSONStringStop(p, text.size())) {
        char* at = out.room(text.size() + 4);
        *at = ',';  // written always, kept when asked for
        at += comma;
        *at++ = '"';
        copyText(at, text.data(), text.size());
        at += text.size();
        at[0] = '"';
        at[1] = ':';
        out.advance(at + 1 + colon);
        return;
    }
    if (comma) out.put(',');
    out.put('"');
    p = text.data();
    while (p < end) {
        // Copy the run up to the next byte that needs an escape.
        const char* run = p;
        p = skipJSONStringPlain(p, end);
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
    if (colon) out.put(':');
}

// The text of a finite number: whole ones from 0 to 2^53, most of a document's, written
// here without the call.
[[gnu::always_inline]] inline char* writeNumber(double x, char* at) {
    if (x >= 0 && x < 9007199254740992.0 && x == std::trunc(x)) {
        return decimal_digits::writeWholeNumber(std::uint64_t(x), at);
    }
    return writeJSNumber(x, at);
}

[[gnu::always_inline]] inline void writeScalar(const JSONValue& value, Output& out) {
    switch (value.kind()) {
        case JSONValue::Kind::boolean:
            out.put(*value.boolValue() ? "true" : "false");
            break;
        case JSONValue::Kind::number:
            // numberValue() is finite only; NaN and the infinities are written as null.
            if (const std::optional<double> number = value.numberValue()) {
                out.advance(writeNumber(*number, out.room(kJSNumberRoom)));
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

using MemberRef = std::pair<const std::string*, const JSONValue*>;

// One open container of the walk. Objects are walked over their storage in property order,
// or, for the sorted-key text, through their members sorted by key.
template <bool sortKeys>
struct Frame {
    const JSONValue::Array* array = nullptr;
    const JSONObject::Payload* object = nullptr;
    std::conditional_t<sortKeys, std::vector<MemberRef>, std::vector<std::uint32_t>> order;  // when needed
    std::size_t index = 0;  // the next element, or the next entry (or place in `order`)
    std::size_t written = 0;
};

bool isContainer(const JSONValue& value) {
    return value.kind() == JSONValue::Kind::array || value.kind() == JSONValue::Kind::object;
}

// Writes a value of any depth from a work list of open containers: no recursion.
template <bool sortKeys>
void writeTree(const JSONValue& root, Output& out) {
    std::vector<Frame<sortKeys>> open;
    // Writes a scalar or an empty container; opens a non-empty one and says so. An array's
    // leading scalars (all of a coordinate pair) are written here, reading each element once.
    auto write = [&](const JSONValue& value) {
        switch (value.kind()) {
            case JSONValue::Kind::array: {
                const JSONValue::Array& array = *value.arrayValue();
                out.put('[');
                std::size_t i = 0;
                for (; i < array.size(); ++i) {
                    const JSONValue& element = array[i];
                    // Numbers take one bounds check with their comma, which is written
                    // always and kept only after the first.
                    if (const std::optional<double> number = element.numberValue()) {
                        char* at = out.room(kJSNumberRoom + 1);
                        *at = ',';
                        out.advance(writeNumber(*number, at + (i > 0)));
                        continue;
                    }
                    if (isContainer(element)) break;
                    if (i > 0) out.put(',');
                    writeScalar(element, out);
                }
                if (i == array.size()) {
                    out.put(']');
                    return false;
                }
                Frame<sortKeys> frame;
                frame.array = &array;
                frame.index = i;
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
                frame.object = object.storage();
                if constexpr (sortKeys) {
                    frame.order.reserve(object.count());
                    for (const auto& [key, member] : object) frame.order.emplace_back(&key, &member);
                    std::sort(frame.order.begin(), frame.order.end(), [](const MemberRef& a, const MemberRef& b) {
                        return text::compareUTF16(*a.first, *b.first) < 0;
                    });
                } else if (!frame.object->shape->inPropertyOrder) {
                    frame.order = frame.object->shape->propertyOrder();
                }
                open.push_back(std::move(frame));
                return true;
            }
            default:
                writeScalar(value, out);
                return false;
        }
    };
    // Writes one member; says whether it opened a container.
    auto member = [&](const std::string& key, const JSONValue& value, bool first) {
        writeString(key, out, !first, true);
        return write(value);
    };
    write(root);
    while (!open.empty()) {
        // Scalars are written in the loop; a nested container interrupts it and is taken
        // up first. Opening one grows (and may move) `open`: `top` is not read after a
        // write, and the frame's place is kept in locals and stored back by depth.
        const std::size_t depth = open.size() - 1;
        const Frame<sortKeys>& top = open.back();
        std::size_t index = top.index;
        bool opened = false;
        if (top.array) {
            const JSONValue::Array& array = *top.array;
            while (!opened && index < array.size()) {
                if (index > 0) out.put(',');
                opened = write(array[index++]);
            }
            if (!opened) out.put(']');
        } else if (sortKeys || !top.order.empty()) {
            const JSONObject::Payload* const object = top.object;
            const auto* const order = top.order.data();
            const std::size_t count = top.order.size();
            while (!opened && index < count) {
                const bool first = index == 0;
                if constexpr (sortKeys) {
                    const auto [key, value] = order[index++];
                    opened = member(*key, *value, first);
                } else {
                    const std::uint32_t position = order[index++];
                    opened = member(object->keyAt(position).text, object->values[position], first);
                }
            }
            if (!opened) out.put('}');
        } else {
            const JSONObject::Payload& object = *top.object;
            const JSONObject::Key* const keys = object.shape->keys.begin();
            const std::size_t size = object.values.size();
            // Without holes, the keys are read without looking at their hashes.
            const bool holes = object.live() != size;
            std::size_t written = top.written;
            while (!opened && index < size) {
                const std::size_t position = index++;
                if (holes && keys[position].removed()) continue;
                opened = member(keys[position].text, object.values[position], written++ == 0);
            }
            if (!opened) out.put('}');
            open[depth].written = written;
        }
        open[depth].index = index;
        if (!opened) open.pop_back();
    }
}

// Large texts are built in a buffer that each thread keeps, so that a large write neither
// grows its text step by step nor touches fresh pages at each step; the text is then copied
// once into its place, at its exact size.
template <bool sortKeys>
void writeText(const JSONValue& root, std::string& text) {
    if (root.kind() != JSONValue::Kind::array && root.kind() != JSONValue::Kind::object) {
        Output out(text);
        writeScalar(root, out);
        return;
    }
    Output out;
    writeTree<sortKeys>(root, out);
    text.append(out.built());
}

}  // namespace

void JSONWriter::write(const JSONValue& value, std::string& out) {
    writeText<false>(value, out);
}

void JSONWriter::writeString(std::string_view text, std::string& out) {
    Output output(out);
    morvane::writeString(text, output);
}

std::string syncStable(const JSONValue& value) {
    std::string out;
    writeText<true>(value, out);
    return out;
}

}  // namespace morvane
