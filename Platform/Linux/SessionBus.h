#pragma once

#include <string>

#include "Morvane/Runtime/Task.h"

namespace talvor {

// Whether a program owns `name` on the session bus at the time of asking (the notification
// server, for one); false when there is no session bus. Main loop only.
morvane::Task<bool> sessionBusNameHasOwner(std::string name);
// The same, waiting for the bus's answer: the bus itself answers, at once, where the other
// waits a turn of the main loop.
[[nodiscard]] bool sessionBusNameHasOwnerNow(const std::string& name);

}  // namespace talvor
