/*
 * Checks both the load state and the view pointer before sending a script.
 */
#include "App/Web/PageCall.h"

namespace talvor {

bool evaluateWhenReady(WebController& web, const std::string& script) {
    if (web.state.get().kind != LoadState::Kind::ready || !web.webView()) return false;
    web.webView()->evaluate(script);
    return true;
}

}  // namespace talvor
