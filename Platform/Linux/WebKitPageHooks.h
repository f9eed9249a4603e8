#pragma once

#include <webkit2/webkit2.h>

#include "Platform/Linux/SignalConnection.h"
#include "Platform/PageRequests.h"

namespace talvor {

// Hands a WebKitGTK view's script dialogs, file inputs, new-window requests and downloads to
// the page's requests, holding each of WebKit's requests until its task has answered.
// Before-unload confirmations keep WebKit's own handling. Main loop only.
class WebKitPageHooks {
public:
    WebKitPageHooks(WebKitWebView* view, PageRequests& requests);

private:
    PageRequests& requests_;
    SignalConnection scriptDialog_;
    SignalConnection fileChooser_;
    SignalConnection create_;
    SignalConnection downloadStarted_;
};

}  // namespace talvor
