#pragma once

#include <string>

#include "Platform/Log.h"

namespace talvor {

// Hands an address to the user's default application for its scheme (browser, mail,
// telephone), as the desktop's settings name it; a refusal is said in one line to `log`.
void openWithDefaultApplication(const std::string& url, const Log& log);

}  // namespace talvor
