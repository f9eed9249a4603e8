#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "Platform/WebView.h"

namespace talvor {

// The reply a web view gave last at once, kept so that the page's next message, when it is the
// same text again (a planner posts its unchanged snapshot message after message), is answered
// without the handler: only a reply whose `repeats` says so, only to the same handler, and only
// until the page changes (`forget`, at every load of the view and at the end of its web process).
// Anything else goes the full way and replaces what is kept.
class RepeatedReply {
public:
    // The reply to give `text`, posted to `handler`, without the handler: the one kept, where it
    // answered this text byte for byte on that handler and its `repeats` still holds.
    [[nodiscard]] const WebView::Result* again(std::string_view handler, std::string_view text);
    // What the handler replied to the message `text` (none: one read otherwise, as a long text
    // left unread, which is never answered early).
    void replied(std::string_view handler, std::optional<std::string_view> text, const WebView::Reply& reply);
    void forget();

private:
    struct Kept {
        std::string handler, text;
        WebView::Result result;
    };
    std::optional<Kept> kept_;
};

}  // namespace talvor
