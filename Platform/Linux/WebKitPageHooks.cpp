/*
 * Passes what a page asks of its host (dialogs, file choices, new windows, downloads) to
 * PageRequests and gives WebKit the answers. Where an answer takes time, the signal handler takes
 * a reference to WebKit's object, spawns a coroutine with it and returns TRUE, so the main loop
 * keeps turning; the coroutine awaits the answer and then settles the object. These coroutines
 * hold PageRequests by reference, so it must outlive those still waiting.
 */
#include "Platform/Linux/WebKitPageHooks.h"

#include <memory>
#include <vector>

#include "Platform/Linux/GObjectHandle.h"

namespace talvor {

namespace {

// A script dialog is a boxed type rather than a GObject, with an unref function of its own; this
// lets a unique_ptr give the reference back.
struct DialogRelease {
    void operator()(WebKitScriptDialog* dialog) const { webkit_script_dialog_unref(dialog); }
};
using HeldDialog = std::unique_ptr<WebKitScriptDialog, DialogRelease>;

// Owns a reference to the dialog across the awaits, since the signal that brought it may return
// before the answer comes. The page's script stays blocked until the close at the end, which each
// kind of dialog reaches.
morvane::Task<void> answerDialog(PageRequests& requests, HeldDialog dialog) {
    WebKitScriptDialog* held = dialog.get();
    std::string message = webkit_script_dialog_get_message(held);
    switch (webkit_script_dialog_get_dialog_type(held)) {
        case WEBKIT_SCRIPT_DIALOG_ALERT:
            co_await requests.alert(std::move(message));
            break;
        case WEBKIT_SCRIPT_DIALOG_CONFIRM: {
            const bool confirmed = co_await requests.confirm(std::move(message));
            // Must come before the close below, which sends the page whatever answer is set by
            // then.
            webkit_script_dialog_confirm_set_confirmed(held, confirmed);
            break;
        }
        case WEBKIT_SCRIPT_DIALOG_PROMPT: {
            const char* given = webkit_script_dialog_prompt_get_default_text(held);
            const std::optional<std::string> text = co_await requests.prompt(std::move(message), given ? given : "");
            // Left unset, the page's prompt gets null.
            if (text) webkit_script_dialog_prompt_set_text(held, text->c_str());
            break;
        }
        // The "script-dialog" handler leaves this kind to WebKit and starts no coroutine for it.
        case WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM:
            break;
    }
    webkit_script_dialog_close(held);
}

morvane::Task<void> answerFileChooser(PageRequests& requests, GObjectHandle<WebKitFileChooserRequest> request) {
    const auto files = co_await requests.chooseFiles(webkit_file_chooser_request_get_select_multiple(request.get()));
    // No answer and an empty list both count as cancelling; the request is settled either way, so
    // the page is not left waiting.
    if (!files || files->empty()) {
        webkit_file_chooser_request_cancel(request.get());
        co_return;
    }
    // The entries point into the paths held by files, which must stay alive until the call below.
    // WebKit finds the end of the array by its null, so two files make three entries.
    std::vector<const gchar*> names;
    for (const auto& file : *files) names.push_back(file.c_str());
    names.push_back(nullptr);
    webkit_file_chooser_request_select_files(request.get(), names.data());
}

morvane::Task<void> decideDestination(PageRequests& requests, GObjectHandle<WebKitDownload> download,
                                      std::string suggested) {
    const auto destination = co_await requests.downloadDestination(std::move(suggested));
    // No destination means the download is not wanted: it is cancelled, since WebKit would
    // otherwise go on waiting for one.
    if (!destination) {
        webkit_download_cancel(download.get());
        co_return;
    }
    // Set before the destination, which lets the download go ahead: a file already at that path is
    // replaced, where WebKit would by default fail the download.
    webkit_download_set_allow_overwrite(download.get(), TRUE);
    webkit_download_set_destination(download.get(), destination->c_str());
}

}  // namespace

WebKitPageHooks::WebKitPageHooks(WebKitWebView* view, PageRequests& requests) : requests_(requests) {
    scriptDialog_ = SignalConnection::connect<gboolean(WebKitWebView*, WebKitScriptDialog*)>(
        view, "script-dialog", [this](WebKitWebView*, WebKitScriptDialog* dialog) -> gboolean {
            // FALSE hands the question about leaving the page to WebKit's own dialog.
            if (webkit_script_dialog_get_dialog_type(dialog) == WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM)
                return FALSE;
            morvane::spawn(answerDialog(requests_, HeldDialog(webkit_script_dialog_ref(dialog))));
            return TRUE;
        });
    fileChooser_ = SignalConnection::connect<gboolean(WebKitWebView*, WebKitFileChooserRequest*)>(
        view, "run-file-chooser", [this](WebKitWebView*, WebKitFileChooserRequest* request) -> gboolean {
            morvane::spawn(answerFileChooser(requests_, GObjectHandle<WebKitFileChooserRequest>::retain(request)));
            return TRUE;
        });
    create_ = SignalConnection::connect<GtkWidget*(WebKitWebView*, WebKitNavigationAction*)>(
        view, "create", [this](WebKitWebView*, WebKitNavigationAction* action) -> GtkWidget* {
            WebKitURIRequest* request = webkit_navigation_action_get_request(action);
            const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
            // The address, or none when the action has no request, goes to the host; the null
            // returned next tells WebKit that no view was made for it.
            requests_.newWindow(uri ? std::optional<std::string>(uri) : std::nullopt);
            return nullptr;
        });
    downloadStarted_ = SignalConnection::connect<void(WebKitWebContext*, WebKitDownload*)>(
        webkit_web_view_get_context(view), "download-started",
        [this, view](WebKitWebContext*, WebKitDownload* download) {
            // The signal belongs to the web context, which several views can share: a download of
            // another view, or of no view, is left alone.
            if (webkit_download_get_web_view(download) != view) return;
            auto held = GObjectHandle<WebKitDownload>::retain(download);
            // Answered later: WebKit waits for the destination or the cancellation.
            auto decided = std::make_shared<SignalConnection>();
            *decided = SignalConnection::connect<gboolean(WebKitDownload*, gchar*)>(
                download, "decide-destination", [this](WebKitDownload* asking, gchar* suggested) -> gboolean {
                    morvane::spawn(decideDestination(requests_, GObjectHandle<WebKitDownload>::retain(asking),
                                                     suggested ? suggested : ""));
                    return TRUE;
                });
            // The connection lives as long as the download.
            g_object_set_data_full(G_OBJECT(held.get()), "talvor-decide-destination", new std::shared_ptr(decided),
                                   [](gpointer data) { delete static_cast<std::shared_ptr<SignalConnection>*>(data); });
        });
}

}  // namespace talvor
