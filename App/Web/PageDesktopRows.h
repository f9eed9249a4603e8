/*
 * Fills five of the bridge's rows with lambdas that pass the message on to the notifications or
 * printing object. The lambdas hold references, so both objects must outlive the features and any
 * bridge made from them.
 */
#pragma once

#include "App/Web/PageBridge.h"
#include "App/Web/PageNotifications.h"
#include "App/Web/Printing.h"

namespace talvor {

// Puts the page's notification and print messages into the bridge's rows.
inline void addDesktopRows(PageBridge::Features& features, PageNotifications& notifications, Printing& printing) {
    // A row set earlier is replaced, so call this before the features are moved into a bridge.
    features.notify = [&notifications](morvane::JSONObject message) {
        return notifications.notify(std::move(message));
    };
    features.notifyPermission = [&notifications](morvane::JSONObject message) {
        return notifications.notifyPermission(std::move(message));
    };
    features.pushEnable = [&notifications](morvane::JSONObject message) {
        return notifications.pushEnable(std::move(message));
    };
    features.pushState = [&notifications](morvane::JSONObject message) {
        return notifications.pushState(std::move(message));
    };
    features.print = [&printing](morvane::JSONObject message) { return printing.printMessage(std::move(message)); };
}

}  // namespace talvor
