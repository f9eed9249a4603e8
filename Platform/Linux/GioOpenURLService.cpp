/*
 * Opens an address with the desktop's default handler without waiting for it; the caller's `done`
 * runs once GIO reports the result, after a failed launch too.
 */
#include "Platform/Linux/GioOpenURLService.h"

#include <gio/gio.h>

#include <memory>
#include <utility>

namespace talvor {

void GioOpenURLService::openInBackground(const std::string& url, std::function<void()> done) {
    auto* pending = new std::function<void()>(std::move(done));
    g_app_info_launch_default_for_uri_async(
        url.c_str(), nullptr, nullptr,
        [](GObject*, GAsyncResult* result, gpointer data) {
            // Owns the heap copy again, so it is freed after the call.
            std::unique_ptr<std::function<void()>> done(static_cast<std::function<void()>*>(data));
            GError* error = nullptr;
            if (!g_app_info_launch_default_for_uri_finish(result, &error)) g_error_free(error);
            (*done)();
        },
        pending);
}

}  // namespace talvor
