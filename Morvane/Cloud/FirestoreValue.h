#pragma once

#include "Morvane/Cloud/CloudDocument.h"
#include "Morvane/JSON/JSONValue.h"

// The document service's typed values: every field travels as an object with one member
// naming its type. 42 -> {"integerValue":"42"}, 0.5 -> {"doubleValue":0.5}, NaN ->
// {"doubleValue":"NaN"}, "a" -> {"stringValue":"a"}, [] -> {"arrayValue":{"values":[]}},
// {} -> {"mapValue":{"fields":{}}}, null -> {"nullValue":null}.
namespace morvane::FirestoreValue {

// Whole numbers up to 2^53 - 1 in magnitude travel as integer text; -0, fractions, larger
// numbers and the infinities as doubles.
[[nodiscard]] JSONValue encode(const JSONValue& value);

// Never fails: what it does not understand is null. Map members come back in property order
// of their names sorted by scalar value: set as b, a, 10, 2, they read 2, 10, a, b.
[[nodiscard]] JSONValue decode(const JSONValue& wire);

// A fetched document: exists, its fields decoded, and its "updateTime" text when it has one.
[[nodiscard]] RemoteDocument document(const JSONValue& wire);

// Appends the compact text of encode(value) without building it: what a commit sends. Equal to
// wireText(encode(value)) up to the order of map members, which is the value's property order.
void writeEncoded(const JSONValue& value, std::string& out);

// The compact JSON text of a wire value, keeping the sign of a negative zero ("-0"), which
// JSON.stringify and so JSONWriter drop.
[[nodiscard]] std::string wireText(const JSONValue& wire);

}  // namespace morvane::FirestoreValue
