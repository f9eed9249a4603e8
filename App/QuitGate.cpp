/*
 * Races the flush against a timer for each quit request. Both hold the same reply and its shared
 * gate, so terminate runs once however the two finish.
 */
#include "App/QuitGate.h"

#include <memory>

namespace talvor {

namespace {

morvane::Task<void> flushThenReply(std::function<morvane::Task<void>()> flush, std::function<void()> reply) {
    co_await flush();
    reply();
}

}  // namespace

void QuitHandshake::request() {
    auto gate = std::make_shared<QuitGate>();
    // The gate is shared because both copies of this outlive the call.
    std::function<void()> reply = [gate, terminate = terminate_] {
        if (gate->replied) return;
        gate->replied = true;
        terminate();
    };
    morvane::MainLoop::current().after(kWait, reply);
    morvane::spawn(flushThenReply(flush_, reply));
}

}  // namespace talvor
