/*
 * Holds at most one reply: `replied` stores or clears it, and `again` compares handler and text
 * before asking `repeats` whether it still holds.
 */
#include "Platform/RepeatedReply.h"

#include <variant>

namespace talvor {

// The pointer leads into `kept_`, so it is good only until the next `replied` or `forget`.
const WebView::Result* RepeatedReply::again(std::string_view handler, std::string_view text) {
    if (!kept_ || kept_->handler != handler || kept_->text != text) return nullptr;
    if (kept_->result.repeats()) return &kept_->result;
    forget();
    return nullptr;
}

void RepeatedReply::replied(std::string_view handler, std::optional<std::string_view> text,
                            const WebView::Reply& reply) {
    const auto* now = std::get_if<WebView::Result>(&reply);
    // A reply that cannot repeat clears the older one too.
    if (!text || !now || !now->repeats) return forget();
    if (kept_) {
        // A reuse of the strings' storage: the page's messages come one after another.
        kept_->handler = handler;
        kept_->text = *text;
        kept_->result = *now;
    } else {
        kept_ = Kept{std::string(handler), std::string(*text), *now};
    }
}

void RepeatedReply::forget() {
    kept_.reset();
}

}  // namespace talvor
