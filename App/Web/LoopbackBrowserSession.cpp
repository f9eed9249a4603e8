#include "App/Web/LoopbackBrowserSession.h"

#include <memory>

#include "Morvane/Runtime/MainLoop.h"
#include "Morvane/Runtime/OneShotEvent.h"

namespace talvor {

morvane::Task<BrowserSession::Outcome> LoopbackBrowserSession::authenticate(
    std::function<std::string(const std::string& redirectURI)> pageURL,
    std::function<bool(const std::string& url)> isReturn) {
    // One at a time: a second sign-in is not started while the browser shows the first.
    if (running_) co_return Outcome{Outcome::Kind::cannotStart, "", ""};
    const morvane::OneShotEvent<Outcome> done;
    // The port is known once listening; set before any request can arrive.
    auto origin = std::make_shared<std::string>();
    const std::optional<int> port =
        listener_.listen(kPath, [done, origin, isReturn = std::move(isReturn)](const std::string& target) {
            // Any local program can reach the port: what is not this sign-in's return is refused
            // and the wait goes on.
            if (isReturn && !isReturn(*origin + target)) return false;
            done.complete(Outcome{Outcome::Kind::callback, target, ""});
            return true;
        });
    if (!port) co_return Outcome{Outcome::Kind::cannotStart, "", ""};
    running_ = true;
    *origin = "http://127.0.0.1:" + std::to_string(*port);
    const std::string url = pageURL(*origin + kPath);
    browser_.openInBrowser(url, [done](bool opened) {
        if (!opened) done.complete(Outcome{Outcome::Kind::cannotStart, "", ""});
    });
    window_.show([done] { done.complete(Outcome{Outcome::Kind::cancelled, "", ""}); });
    morvane::MainLoop& loop = morvane::MainLoop::current();
    const morvane::TimerId limit = loop.after(kTimeLimit, [done] {
        done.complete(Outcome{Outcome::Kind::cancelled, "", ""});
    });
    Outcome outcome = co_await done;
    loop.cancel(limit);
    listener_.close();
    window_.close();
    running_ = false;
    if (outcome.kind == Outcome::Kind::callback) outcome.url = *origin + outcome.url;
    co_return outcome;
}

void LoopbackBrowserSession::bringForward() {
    if (running_) window_.present();
}

}  // namespace talvor
