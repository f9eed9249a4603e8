#pragma once

#include <string>

#include "App/Web/WebController.h"

namespace talvor {

// A plain page call: runs `script` in the page only while it is ready, its result and any error
// dropped; in any other state nothing runs.
inline void pageCall(WebController& web, const std::string& script) {
    if (web.webView() && web.state.get().kind == LoadState::Kind::ready) web.webView()->evaluate(script);
}

}  // namespace talvor
