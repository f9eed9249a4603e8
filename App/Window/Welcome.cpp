#include "App/Window/Welcome.h"

namespace talvor {

void Welcome::decide(bool launchedBefore) {
    if (defaults_.boolValue("showWelcome") == true) {
        showing.set(true);
        return;
    }
    if (defaults_.boolValue("welcomeSeen") == true) return;
    if (launchedBefore) {
        defaults_.set("welcomeSeen", true);
        return;
    }
    showing.set(true);
}

void Welcome::dismiss() {
    defaults_.set("welcomeSeen", true);
    showing.set(false);
}

}  // namespace talvor
