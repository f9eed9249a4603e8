#pragma once

#include "Platform/LoginItem.h"
#include "Platform/SystemBeep.h"

namespace talvor {

// The panel's "Open at Login" switch: asks for the change, beeps when it failed, and reads
// back what holds now, so that a change that did not take turns the switch back.
[[nodiscard]] bool setLaunchAtLogin(LoginItem& item, SystemBeep& beep, bool on);

}  // namespace talvor
