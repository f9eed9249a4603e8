/*
 * Rings the default display's bell; without a display nothing happens.
 */
#include "Platform/Linux/GdkBeep.h"

#include <gdk/gdk.h>

namespace talvor {

void GdkBeep::beep() {
    if (GdkDisplay* display = gdk_display_get_default()) gdk_display_beep(display);
}

}  // namespace talvor
