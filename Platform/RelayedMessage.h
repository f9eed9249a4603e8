#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "Morvane/JSON/JSONObject.h"
#include "Morvane/JSON/JSONValue.h"
#include "Platform/WebView.h"

namespace talvor {

// A page's message as the page's side of the bridge (bridge.js) writes it: its JSON text, or,
// when one of its fields is a long text, the JSON text with 0 in that field, a line break, the
// field's name as JSON, a line break and the text as it is. A long text is most often JSON
// itself (a snapshot's state), which quoting would escape and unescape once more each way.
// Null when the text is neither, as when JSON could not hold the message. A message with a long
// text also leaves in `head`, where given, the message with 0 in the long text's field.
morvane::JSONValue readRelayedMessage(std::string_view text, std::optional<morvane::JSONObject>* head = nullptr);
// The same as a web view hands it on: its head, and its long text in hand.
[[nodiscard]] WebView::Message relayedMessage(std::string_view text);

// What comes before a long text: the message with 0 in the long text's field, and the field.
struct RelayedHead {
    morvane::JSONObject message;
    std::string field;
};
// `head` is a relayed text up to its long text, both line breaks included; none when it does
// not read as such.
[[nodiscard]] std::optional<RelayedHead> readRelayedHead(std::string_view head);
// The whole message: the head with its long text in place.
[[nodiscard]] morvane::JSONValue withLongText(RelayedHead head, std::string text);

}  // namespace talvor
