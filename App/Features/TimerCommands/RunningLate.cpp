/*
 * Asks the planner page to move the rest of today's plan back and reports what came of it. A press
 * of the hot key goes through pushAndShow, which spawns a task around push; push waits for the
 * page, checks its snapshot, runs the script and decodes the JSON text it returns. An empty
 * outcome means there was no usable answer, and pushAndShow turns it into a beep.
 */
#include "App/Features/TimerCommands/RunningLate.h"

#include <algorithm>

#include "App/Services/MacSettings.h"
#include "Morvane/JSON/JSONParseError.h"
#include "Morvane/JSON/JSONParser.h"

namespace talvor {

namespace RunningLate {

// The page's toast and dialog functions are swapped for the length of the call: the replacement
// toast keeps the message and still shows it, and closeModal does nothing. The finally block puts
// both back even when runningLate throws.
const char* const kScript =
    "if (typeof runningLate !== 'function' || typeof lateItemsToday !== 'function') return JSON.stringify({ result: "
    "'missing' });\n"
    "if (!lateItemsToday().length) return JSON.stringify({ result: 'none' });\n"
    "let message = '';\n"
    "const ta = window.toastAction, cm = window.closeModal;\n"
    "window.toastAction = function(m) { message = m; return ta.apply(this, arguments); };\n"
    "window.closeModal = function() {};\n"
    "try { runningLate(mins); } finally { window.toastAction = ta; window.closeModal = cm; }\n"
    "return JSON.stringify({ result: 'moved', message });";

Outcome Outcome::decode(const morvane::JSONObject& object) {
    Outcome record;
    decoding::required(object, "result", record.result);
    decoding::optional(object, "message", record.message);
    return record;
}

std::optional<Outcome> Outcome::decode(std::string_view json) {
    return decoding::fromJSON<Outcome>(json);
}

// Division truncates toward zero, so the remainder has the sign of the minutes and each direction
// needs its own test: 8 is one five and rest 3, giving 10. Zero and negatives end at 5; 300 is 60
// fives, cut to 48, giving 240.
std::int64_t roundedMinutes(std::int64_t minutes) {
    std::int64_t fives = minutes / 5;
    const std::int64_t rest = minutes % 5;
    if (rest >= 3) ++fives;
    if (rest <= -3) --fives;
    // Clamped before multiplying, so that no minutes overflow.
    return std::clamp<std::int64_t>(fives, 1, 48) * 5;
}

void install(HotKeys& keys, Services services) {
    keys.bind(kName, kKeys, [services] {
        pushAndShow(services, MacSettings::lateMinutes.inRange(services.defaults, MacSettings::Fraction::none));
    });
}

morvane::Task<std::optional<Outcome>> push(WebController& web, std::int64_t minutes,
                                           WebController::WhileOffline whileOffline) {
    co_await web.waitUntilReady(WebController::kReadyWaitSeconds, whileOffline);
    if (whileOffline == WebController::WhileOffline::giveUp && web.offline()) co_return std::nullopt;
    // Read after the wait, since the snapshot may have changed during it.
    const std::optional<PlannerSnapshot>& snapshot = web.snapshot.get();
    if (!snapshot || !snapshot->signedIn || snapshot->locked || snapshot->booting) co_return std::nullopt;
    // The snapshot vouched for the page: the call needs only the view.
    morvane::JSONObject arguments{{"mins", static_cast<double>(roundedMinutes(minutes))}};
    const std::optional<WebView::Result> answer =
        co_await web.askIfReady(kScript, std::move(arguments), WebController::Needs::anyPage);
    if (!answer || answer->error || !answer->value || !answer->value->stringValue()) co_return std::nullopt;
    std::optional<Outcome> outcome = Outcome::decode(*answer->value->stringValue());
    // A page without the functions counts as no answer, so callers never see "missing".
    if (!outcome || std::string_view(outcome->result) == "missing") co_return std::nullopt;
    co_return outcome;
}

void pushAndShow(Services services, std::int64_t minutes) {
    // Captures nothing: the coroutine can outlive this closure, so it takes its values as
    // parameters, which its own frame keeps.
    auto run = [](Services services, std::int64_t minutes) -> morvane::Task<void> {
        const std::optional<Outcome> outcome = co_await push(services.web, minutes);
        if (!outcome) {
            services.display.beep().beep();
        } else if (std::string_view(outcome->result) == "moved") {
            services.display.show("clock.arrow.circlepath", "Running late", outcome->message);
        } else {
            services.display.show("checkmark.circle", "Nothing left to move today", std::nullopt);
        }
    };
    morvane::spawn(run(services, minutes));
}

}  // namespace RunningLate

}  // namespace talvor
