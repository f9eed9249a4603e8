/*
 * Answers the page's notification messages from the system's permission state. The two asking
 * messages share one coroutine that asks and then reads the status back. Showing a notification
 * passes a rate limit first and does not look at the permission itself.
 */
#include "App/Web/PageNotifications.h"

#include <optional>
#include <utility>

#include "App/Services/MacSettings.h"
#include "App/Services/ShellDefaults.h"
#include "Morvane/Model/RecordReading.h"

namespace talvor {

namespace {

using morvane::JSONObject;
using morvane::record::text;

using Result = WebView::Result;

constexpr const char* kTimerIdentifier = "planner-timer";

}  // namespace

PageNotifications::PageNotifications(Dependencies dependencies)
    : deps_(std::move(dependencies)),
      limit_(deps_.log, "the page asked for more than " + std::to_string(NotificationLimit::kPerMinute) +
                            " notifications in a minute: the rest of them are dropped") {}

std::string PageNotifications::permissionText(Notifications::Authorization status) {
    switch (status) {
        case Notifications::Authorization::authorized:
            return "granted";
        case Notifications::Authorization::denied:
            return "denied";
        case Notifications::Authorization::notDetermined:
            break;
    }
    return "default";
}

morvane::Task<WebView::Result> PageNotifications::notify(JSONObject message) {
    // A dropped notification gets the same reply as a shown one, so the page cannot tell them
    // apart.
    if (!limit_.admitted()) co_return Result::ok(true);
    Notifications::Request request;
    request.content.title = text(message["title"]).value_or("");
    request.content.body = text(message["body"]).value_or("");
    const std::string tag = text(message["tag"]).value_or("");
    // Untagged notifications never replace each other.
    request.identifier = tag.empty() ? deps_.newIdentifier() : tag;
    // A tag equal to the timer's identifier selects a timer category. With that tag, kind "break"
    // gives TIMER_BREAK, and another or missing kind gives TIMER.
    if (request.identifier == kTimerIdentifier)
        request.content.category = text(message["kind"]) == "break" ? "TIMER_BREAK" : "TIMER";
    co_await deps_.notifications.add(std::move(request));
    co_return Result::ok(true);
}

morvane::Task<Notifications::Authorization> PageNotifications::permissionSteps() {
    const Notifications::Authorization before = co_await deps_.notifications.authorization();
    if (before == Notifications::Authorization::notDetermined) co_await deps_.notifications.requestAuthorization();
    // The status is read again instead of trusting the request's outcome, so the reply reflects
    // what the system now holds.
    const Notifications::Authorization after = co_await deps_.notifications.authorization();
    co_return after;
}

morvane::Task<WebView::Result> PageNotifications::notifyPermission(JSONObject) {
    const Notifications::Authorization status = co_await permissionSteps();
    co_return Result::ok(permissionText(status));
}

morvane::Task<WebView::Result> PageNotifications::pushEnable(JSONObject) {
    const Notifications::Authorization status = co_await permissionSteps();
    const std::string permission = permissionText(status);
    if (permission == "granted") {
        deps_.defaults.set(MacSettings::dueNotifications.name, true);
        // The preference is stored even when the site is overridden, but due dates are planned
        // here only for a site that is not.
        if (!ShellDefaults::siteOverridden(deps_.defaults) && deps_.rescheduleDue) deps_.rescheduleDue();
    } else if (permission == "denied") {
        // After a denial the user is sent to the settings address, if there is one. A "default"
        // result changes nothing.
        if (!deps_.settingsURL.empty() && deps_.openURL) deps_.openURL(deps_.settingsURL);
    }
    co_return Result::ok(permission);
}

morvane::Task<WebView::Result> PageNotifications::pushState(JSONObject) {
    const Notifications::Authorization status = co_await deps_.notifications.authorization();
    // An undetermined permission reads as false here, the same as a denied one.
    co_return Result::ok(status == Notifications::Authorization::authorized);
}

}  // namespace talvor
