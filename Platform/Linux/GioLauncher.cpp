/*
 * Hands an address to its default handler without waiting for it: `open` goes through
 * `openInBackground`, and that through `openInBrowser`, which starts the launch. A heap-allocated
 * `Pending` travels with the launch to `launched`, which reports the outcome.
 */
#include "Platform/Linux/GioLauncher.h"

#include <gio/gio.h>

#include <memory>
#include <utility>

namespace talvor {

namespace {

// Holds copies, so that the completion needs nothing from the launcher itself.
struct Pending {
    std::string url;
    Log log;
    std::function<void(bool opened)> done;
};

void launched(GObject*, GAsyncResult* result, gpointer data) {
    // Owned from here on, so it is freed however the launch ended.
    std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
    GError* error = nullptr;
    const bool opened = g_app_info_launch_default_for_uri_finish(result, &error);
    if (!opened) {
        if (pending->log) pending->log("cannot open " + pending->url + ": " + error->message);
        g_error_free(error);
    }
    if (pending->done) pending->done(opened);
}

}  // namespace

void GioLauncher::open(const std::string& url) {
    openInBackground(url, {});
}

void GioLauncher::openInBackground(const std::string& url, std::function<void()> done) {
    std::function<void(bool)> then;
    // The outcome is dropped: `done` is called after a failed launch too. An empty `done` leaves
    // `then` empty, which `launched` skips.
    if (done) then = [done = std::move(done)](bool) { done(); };
    openInBrowser(url, std::move(then));
}

void GioLauncher::openInBrowser(const std::string& url, std::function<void(bool opened)> done) {
    g_app_info_launch_default_for_uri_async(url.c_str(), nullptr, nullptr, &launched,
                                            new Pending{url, log_, std::move(done)});
}

}  // namespace talvor
