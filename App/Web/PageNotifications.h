#pragma once

#include <functional>
#include <string>

#include "App/Services/NotificationLimit.h"
#include "Morvane/JSON/JSONObject.h"
#include "Morvane/Runtime/Task.h"
#include "Platform/Defaults.h"
#include "Platform/Log.h"
#include "Platform/Notifications.h"
#include "Platform/WebView.h"

namespace talvor {

// The page's four notification messages: "notify" shows one at once, "notifyPermission" and
// "pushEnable" ask for permission (only while undetermined) and report it, "pushState" reports
// without asking. Replies are the bridge's values.
//
// The page's notifications past the limit of a minute are dropped (still answered true), so a
// page cannot flood the desktop.
class PageNotifications {
public:
    struct Dependencies {
        Notifications& notifications;
        Defaults& defaults;
        // Plans the due-date notifications at once.
        std::function<void()> rescheduleDue;
        // The desktop's page of this program's notification settings; none where the desktop
        // has no such address (Linux), and nothing then opens.
        std::function<void(const std::string& url)> openURL;
        std::string settingsURL;
        std::function<std::string()> newIdentifier;
        Log log = [](const std::string&) {};
    };
    explicit PageNotifications(Dependencies dependencies);

    morvane::Task<WebView::Result> notify(morvane::JSONObject message);
    morvane::Task<WebView::Result> notifyPermission(morvane::JSONObject message);
    morvane::Task<WebView::Result> pushEnable(morvane::JSONObject message);
    morvane::Task<WebView::Result> pushState(morvane::JSONObject message);

    // "granted", "denied" or "default", the text the page also reads from its permission global.
    [[nodiscard]] static std::string permissionText(Notifications::Authorization status);

private:
    morvane::Task<Notifications::Authorization> permissionSteps();

    Dependencies deps_;
    NotificationLimit limit_;
};

}  // namespace talvor
