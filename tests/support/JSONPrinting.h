#pragma once

#include <ostream>

#include "Morvane/JSON/JSONValue.h"

// Lets GoogleTest show values as their JSON text in failure messages.
namespace morvane {
inline void PrintTo(const JSONValue& value, std::ostream* out) {
    *out << value.description();
}
inline void PrintTo(const JSONObject& object, std::ostream* out) {
    *out << JSONValue(object).description();
}
}  // namespace morvane
