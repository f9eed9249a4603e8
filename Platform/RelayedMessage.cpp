#include "Platform/RelayedMessage.h"

#include "Morvane/JSON/JSONParser.h"

namespace talvor {

using morvane::JSONValue;

JSONValue readRelayedMessage(std::string_view text) {
    const std::size_t head = text.find('\n');
    if (head == std::string_view::npos) return morvane::JSONParser::parseOrNothing(text).value_or(JSONValue());
    const std::size_t name = text.find('\n', head + 1);
    if (name == std::string_view::npos) return JSONValue();
    std::optional<JSONValue> message = morvane::JSONParser::parseOrNothing(text.substr(0, head));
    const std::optional<JSONValue> key = morvane::JSONParser::parseOrNothing(text.substr(head + 1, name - head - 1));
    if (!message || !key) return JSONValue();
    auto object = std::move(*message).objectValue();
    auto field = key->stringValue();
    if (!object || !field || !object->contains(*field)) return JSONValue();
    // As the JSON reader takes raw bytes: ill-formed sequences become U+FFFD (the value's own
    // check, the one pass over a text of megabytes besides its copy).
    object->set(*field, JSONValue(std::string(text.substr(name + 1))));
    return JSONValue(std::move(*object));
}

}  // namespace talvor
