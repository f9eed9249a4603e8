#pragma once

#include <string>

#include "Morvane/Runtime/Task.h"

namespace talvor {

// Whether a program owns `name` on the session bus at the time of asking (the notification
// server, for one); false when there is no session bus. Main loop only.
morvane::Task<bool> sessionBusNameHasOwner(std::string name);

}  // namespace talvor
