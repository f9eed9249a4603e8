#pragma once

#include <string>

#include "App/Web/WebController.h"

namespace talvor {

// Runs `script` in the planner page when the page is ready, reading nothing back; in any
// other state it is dropped, neither queued nor retried. Whether it was sent.
bool evaluateWhenReady(WebController& web, const std::string& script);

}  // namespace talvor
