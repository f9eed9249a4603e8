#pragma once

#include <cstddef>
#include <string_view>

#include "Morvane/JSON/JSONValue.h"

// What the document service refuses to store or take, and its way of counting the bytes of a
// document: a write past these is refused whole, so callers hold back what would not fit.
namespace morvane::DocumentLimits {

// Bytes of one text field's UTF-8.
inline constexpr std::size_t kMaxFieldText = 1'048'487;
// Bytes of one stored document, counted as documentSize does.
inline constexpr std::size_t kMaxDocument = 1'048'576;
// Bytes of one request's body.
inline constexpr std::size_t kMaxRequest = 4 << 20;

// A value as the service counts it: a text its UTF-8 bytes and one, a number eight, a
// boolean or null one, an array the sum of its elements, a map the sum of its members'
// names (bytes and one) and values. {"a":"xy"} -> 2 + 3 = 5.
[[nodiscard]] std::size_t valueSize(const JSONValue& value);
// One field: its name's bytes and one, and its value.
[[nodiscard]] std::size_t fieldSize(std::string_view name, const JSONValue& value);
// A document before its fields: each segment of its path ("users", the id) in bytes and one,
// sixteen, and thirty-two.
[[nodiscard]] std::size_t emptyDocumentSize(std::string_view collection, std::string_view id);

}  // namespace morvane::DocumentLimits
