#pragma once

#include <string_view>

#include "Morvane/JSON/JSONValue.h"

namespace talvor {

// A page's message as the page's side of the bridge (bridge.js) writes it: its JSON text, or,
// when one of its fields is a long text, the JSON text with 0 in that field, a line break, the
// field's name as JSON, a line break and the text as it is. A long text is most often JSON
// itself (a snapshot's state), which quoting would escape and unescape once more each way.
// Null when the text is neither, as when JSON could not hold the message.
morvane::JSONValue readRelayedMessage(std::string_view text);

}  // namespace talvor
