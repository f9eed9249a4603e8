/*
 * Takes a relayed text apart at its first two line breaks, and puts a long text back into its
 * message. `relayedMessage` finds the breaks and leaves the checks of the head to
 * `readRelayedHead`; `readRelayedMessage` builds on it and asks for the whole.
 */
#include "Platform/RelayedMessage.h"

#include "Morvane/JSON/JSONParser.h"

namespace talvor {

using morvane::JSONValue;

WebView::Message relayedMessage(std::string_view text) {
    const std::size_t first = text.find('\n');
    if (first == std::string_view::npos)
        return WebView::Message(morvane::JSONParser::parseOrNothing(text).value_or(JSONValue()));
    // Further line breaks belong to the long text. With `{"a":0}`, a break, `"a"`, a break and
    // `hi`, the breaks are at 7 and 11, so the head is 12 bytes and the long text starts at 12.
    const std::size_t name = text.find('\n', first + 1);
    if (name == std::string_view::npos) return WebView::Message(JSONValue());
    std::optional<RelayedHead> read = readRelayedHead(text.substr(0, name + 1));
    if (!read) return WebView::Message(JSONValue());
    return WebView::Message(std::move(read->message), std::move(read->field),
                            WebView::LongText(std::string(text.substr(name + 1))));
}

JSONValue readRelayedMessage(std::string_view text, std::optional<morvane::JSONObject>* head) {
    WebView::Message message = relayedMessage(text);
    // Copied before `whole()` consumes the message; without a long text the caller's `head` stays
    // as it was.
    if (head && message.longText) *head = message.head.objectValue().value();
    return std::move(message).whole();
}

std::optional<RelayedHead> readRelayedHead(std::string_view text) {
    const std::size_t head = text.find('\n');
    // Requires two separate breaks, which also keeps the length `text.size() - head - 2` below
    // from going under zero.
    if (head == std::string_view::npos || head + 1 >= text.size() || text.back() != '\n') return std::nullopt;
    std::optional<JSONValue> message = morvane::JSONParser::parseOrNothing(text.substr(0, head));
    const std::optional<JSONValue> key =
        morvane::JSONParser::parseOrNothing(text.substr(head + 1, text.size() - head - 2));
    if (!message || !key) return std::nullopt;
    auto object = std::move(*message).objectValue();
    auto field = key->stringValue();
    // The field must be in the message already, so that `withLongText` replaces a value and adds
    // none.
    if (!object || !field || !object->contains(*field)) return std::nullopt;
    return RelayedHead{*std::move(object), std::string(*field)};
}

JSONValue withLongText(RelayedHead head, std::string text) {
    // As the JSON reader takes raw bytes: ill-formed sequences become U+FFFD (the value's own
    // check, the one pass over a text of megabytes besides its copy).
    head.message.set(head.field, JSONValue(std::move(text)));
    return JSONValue(std::move(head.message));
}

}  // namespace talvor
