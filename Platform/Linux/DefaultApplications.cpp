/*
 * Launches the address through GIO; a failed launch fills `error`, which is logged and then freed
 * here.
 */
#include "Platform/Linux/DefaultApplications.h"

#include <gio/gio.h>

namespace talvor {

void openWithDefaultApplication(const std::string& url, const Log& log) {
    GError* error = nullptr;
    if (g_app_info_launch_default_for_uri(url.c_str(), nullptr, &error)) return;
    log("cannot open " + url + ": " + error->message);
    g_error_free(error);
}

}  // namespace talvor
