/*
 * Decodes the page's answer to a session start. An answer without `result` fails as a whole, while
 * a missing title, length or class name just leaves its field empty.
 */
#include "App/Timer/NextSessionStart.h"

#include "Morvane/JSON/JSONParseError.h"
#include "Morvane/JSON/JSONParser.h"

namespace talvor {

NextSessionStart NextSessionStart::decode(const morvane::JSONObject& object) {
    NextSessionStart record;
    decoding::required(object, "result", record.result);
    decoding::optional(object, "title", record.title);
    decoding::optional(object, "minutes", record.minutes);
    decoding::optional(object, "className", record.className);
    return record;
}

std::optional<NextSessionStart> NextSessionStart::decode(std::string_view json) {
    return decoding::fromJSON<NextSessionStart>(json);
}

}  // namespace talvor
