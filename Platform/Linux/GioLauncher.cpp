#include "Platform/Linux/GioLauncher.h"

#include <gio/gio.h>

namespace talvor {

void GioLauncher::open(const std::string& url) {
    g_app_info_launch_default_for_uri_async(url.c_str(), nullptr, nullptr, nullptr, nullptr);
}

}  // namespace talvor
