#include "App/Web/JSString.h"

#include "Morvane/JSON/JSONWriter.h"
#include "Morvane/JSON/Text.h"

namespace talvor {

std::string jsString(std::string_view text) {
    std::string decoded;
    if (!morvane::text::isWellFormedUTF8(text)) {
        decoded = morvane::text::decodeUTF8(text);
        text = decoded;
    }
    std::string json;
    morvane::JSONWriter::writeString(text, json);
    // The writer's escapes hold no "/" and leave the separators raw, so each found here is
    // the text's own.
    std::string literal;
    literal.reserve(json.size() + json.size() / 8);
    for (std::size_t i = 0; i < json.size(); ++i) {
        const char c = json[i];
        if (c == '/') {
            literal += "\\/";
        } else if (c == '\xE2' && i + 2 < json.size() && json[i + 1] == '\x80' &&
                   (json[i + 2] == '\xA8' || json[i + 2] == '\xA9')) {
            literal += json[i + 2] == '\xA8' ? "\\u2028" : "\\u2029";
            i += 2;
        } else {
            literal += c;
        }
    }
    return literal;
}

}  // namespace talvor
