#include "App/MenuBar/LaunchAtLogin.h"

namespace talvor {

bool setLaunchAtLogin(LoginItem& item, SystemBeep& beep, bool on) {
    if (!item.setEnabled(on)) beep.beep();
    return item.isEnabled();
}

}  // namespace talvor
