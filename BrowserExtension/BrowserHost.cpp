/*
 * Answers a browser extension's messages one at a time: serve reads a framed message, answer
 * parses it and asks the planner on behalf of one caller, and the reply is framed and written
 * before the next read. A message that gets no answer is logged and skipped, so its sender meets
 * silence, not an error. Replies are held within the size bound by cutting the site list or
 * leaving out the page's address.
 */
#include "BrowserExtension/BrowserHost.h"

#include <utility>

#include "BrowserExtension/NativeMessages.h"
#include "Morvane/JSON/JSONObject.h"
#include "Morvane/JSON/JSONParser.h"
#include "Morvane/JSON/JSONValue.h"
#include "Morvane/Model/RecordReading.h"
#include "Platform/ShortQuote.h"

namespace talvor {

namespace {

using morvane::JSONObject;
using morvane::JSONValue;
using morvane::record::text;

// The shield's answer within the browser's bound: a list of sites too long for it is cut, and
// the extension, which only asks whether any site is blocked, is none the worse.
std::string shieldAnswer(JSONObject answer, const BrowserExtensions::Shield& shield) {
    answer.set("focusing", shield.focusing);
    answer.set("secondsLeft", JSONValue(static_cast<double>(shield.secondsLeft)));
    // The 1024 bytes kept back leave space for the other members, the id included.
    const std::size_t room = NativeMessages::kMaxToBrowser - 1024;
    std::size_t used = 0;
    JSONValue::Array sites;
    for (const std::string& site : shield.sites) {
        std::string quoted = JSONValue(site).description();
        // Counts the quoted form, escapes included, plus a comma: a.example is 9 characters, 11
        // quoted, 12 counted. The first site over the limit ends the list, so the answer holds an
        // unbroken run from its start.
        used += quoted.size() + 1;
        if (used > room) break;
        sites.push_back(JSONValue(site));
    }
    answer.set("sites", JSONValue(std::move(sites)));
    return JSONValue(std::move(answer)).description();
}

}  // namespace

BrowserHost::BrowserHost(BrowserExtensions& planner, BrowserExtensions::Caller caller,
                         std::function<void(std::string)> log)
    : planner_(planner), caller_(std::move(caller)), log_(std::move(log)) {}

std::optional<std::string> BrowserHost::answer(std::string_view messageText) {
    const std::optional<JSONValue> parsed = morvane::JSONParser::parseOrNothing(messageText);
    if (!parsed || !parsed->objectValue()) {
        log_("refused a message that is not a JSON object");
        return std::nullopt;
    }
    const JSONObject& message = *parsed->objectValue();
    // A missing type becomes empty, matches no case and ends at the refusal below.
    const std::string type = text(message["type"]).value_or("");
    JSONObject answer{{"type", JSONValue(type)}};
    // Only a number comes back as the id: the answer stays within the bound.
    if (const std::optional<JSONValue> id = message["id"]; id && id->numberValue()) answer.set("id", *id);
    if (type == "shield") return shieldAnswer(std::move(answer), planner_.shield(caller_));
    const std::optional<std::string> url = text(message["url"]);
    if (type == "page" && url) {
        const std::optional<BrowserExtensions::Page> page = planner_.page(caller_, *url);
        answer.set("site", page ? JSONValue(page->site) : JSONValue(nullptr));
        answer.set("page", page ? JSONValue(page->address) : JSONValue(nullptr));
        // Serialises a copy, since answer is needed again if the text proves too long.
        std::string out = JSONValue(answer).description();
        if (out.size() <= NativeMessages::kMaxToBrowser) return out;
        log_("the page for a blocked site is too long to send");
        answer.set("site", JSONValue(nullptr));
        answer.set("page", JSONValue(nullptr));
        return JSONValue(std::move(answer)).description();
    }
    const std::optional<std::string> title = text(message["title"]);
    if (type == "tab" && url && title) {
        planner_.tabShown(caller_, *url, *title);
        // Only the type and any numeric id go back, as a receipt.
        return JSONValue(std::move(answer)).description();
    }
    // The type is the sender's own text, so it is shortened and quoted for the log.
    log_("refused a message of type " + JSONValue(shortQuote(type, 40)).description() + " or without its members");
    return std::nullopt;
}

void BrowserHost::serve(std::istream& in, std::ostream& out) {
    for (;;) {
        const NativeMessages::Received received = NativeMessages::read(in);
        switch (received.kind) {
            case NativeMessages::Received::Kind::ended:
                return;
            case NativeMessages::Received::Kind::cutShort:
                log_("refused a message cut short");
                return;
            case NativeMessages::Received::Kind::tooLong:
                log_("refused a message of " + std::to_string(received.length) + " bytes, over the bound of " +
                     std::to_string(NativeMessages::kMaxFromBrowser));
                // Unlike a message cut short, this one costs only itself: the loop reads on.
                continue;
            case NativeMessages::Received::Kind::message:
                break;
        }
        const std::optional<std::string> reply = answer(received.text);
        if (!reply) continue;
        const std::optional<std::string> framed = NativeMessages::frame(*reply);
        if (!framed) continue;  // every answer is kept within the bound above
        out.write(framed->data(), static_cast<std::streamsize>(framed->size()));
        // Without this a reply could sit in the stream's buffer while the loop waits for the next
        // message.
        out.flush();
    }
}

}  // namespace talvor
