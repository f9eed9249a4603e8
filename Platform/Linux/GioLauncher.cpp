#include "Platform/Linux/GioLauncher.h"

#include <gio/gio.h>

#include <memory>
#include <utility>

namespace talvor {

namespace {

struct Pending {
    std::string url;
    Log log;
    std::function<void()> done;
};

void launched(GObject*, GAsyncResult* result, gpointer data) {
    std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
    GError* error = nullptr;
    if (!g_app_info_launch_default_for_uri_finish(result, &error)) {
        if (pending->log) pending->log("cannot open " + pending->url + ": " + error->message);
        g_error_free(error);
    }
    if (pending->done) pending->done();
}

}  // namespace

void GioLauncher::open(const std::string& url) {
    openInBackground(url, {});
}

void GioLauncher::openInBackground(const std::string& url, std::function<void()> done) {
    g_app_info_launch_default_for_uri_async(url.c_str(), nullptr, nullptr, &launched,
                                            new Pending{url, log_, std::move(done)});
}

}  // namespace talvor
