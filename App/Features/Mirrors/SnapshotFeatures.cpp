/*
 * Builds the snapshot's consumers in one place and hands each the services it works with. The web
 * host is passed on as lambdas that hold a reference to it, and this constructor calls nothing on
 * it, so the host must outlive the members that keep those lambdas. Making the tick folder is a
 * separate call.
 */
#include "App/Features/Mirrors/SnapshotFeatures.h"

#include <functional>
#include <string>

#include "Shared/WidgetTicks.h"

namespace talvor {

namespace {

// The consumers' plain page calls, through the web host's one door.
std::function<void(const std::string&)> evaluateWhenReady(WebController& web) {
    return [&web](const std::string& script) { web.callIfReady(script); };
}

}  // namespace

// The widgets member is declared first, so its reference is bound before widgetFeed and tickInbox
// are given it here.
SnapshotFeatures::SnapshotFeatures(Services services)
    : widgets(services.widgets),
      appleSync({services.defaults, services.calendarStore, services.support, services.zone,
                 evaluateWhenReady(services.web)}),
      sessionShortcuts({services.defaults, services.processes, services.scriptsTool}),
      widgetFeed({services.clock, widgets, services.support}),
      tickInbox({services.defaults, services.clock, widgets, services.support,
                 WidgetTickInbox::Page{
                     .waitUntilReady = [&web = services.web](double seconds) { return web.waitUntilReady(seconds); },
                     .snapshot = [&web = services.web] { return web.snapshot.get(); },
                     .evaluate = evaluateWhenReady(services.web),
                 },
                 services.log}),
      support_(services.support) {}

void SnapshotFeatures::prepareTicks() {
    WidgetTicks(support_).prepare();
}

}  // namespace talvor
