#pragma once

#include <map>
#include <string>

#include <webkit2/webkit2.h>

#include "Platform/Linux/GObjectHandle.h"
#include "Platform/Linux/SignalConnection.h"
#include "Platform/WebView.h"

namespace talvor {

// The web view as a WebKitGTK view, not yet in any window: `widget` is what a window holds.
// Script calls and message replies run in the page's own script world. Main loop only.
class LinuxWebView final : public WebView {
public:
    LinuxWebView();
    ~LinuxWebView() override;

    [[nodiscard]] GtkWidget* widget() const { return GTK_WIDGET(view_.get()); }

    void load(const std::string& url, CachePolicy policy = CachePolicy::protocolDefault) override;
    void setLoadObserver(LoadObserver observer) override;
    void evaluate(const std::string& script) override;
    morvane::Task<Result> call(std::string body, morvane::JSONObject arguments) override;
    void setMessageHandler(const std::string& name, MessageHandler handler) override;

private:
    GObjectHandle<WebKitUserContentManager> content_;
    GObjectHandle<WebKitWebView> view_;
    LoadObserver loadObserver_;
    SignalConnection loadChanged_;
    SignalConnection loadFailed_;
    SignalConnection processEnded_;
    bool failedSinceStart_ = false;
    std::map<std::string, SignalConnection> messageHandlers_;
};

}  // namespace talvor
