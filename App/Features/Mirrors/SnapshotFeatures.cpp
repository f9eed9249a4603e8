#include "App/Features/Mirrors/SnapshotFeatures.h"

#include <unicode/locid.h>

#include "App/Features/Search/SearchIndexFile.h"
#include "Shared/WidgetTicks.h"
#include "Widget/WidgetTimeline.h"

namespace talvor {

namespace {

// The consumers' plain page calls, through the web host's one door.
std::function<void(const std::string&)> evaluateWhenReady(WebController& web) {
    return [&web](const std::string& script) { web.callIfReady(script); };
}

}  // namespace

SnapshotFeatures::SnapshotFeatures(Services services)
    : widgets(services.widgets),
      searchIndex([support = services.support](const MemorySearchIndex::Items& items) {
          SearchIndexFile::save(support, items);
      }),
      appleSync({services.defaults, services.calendarStore, services.support, WidgetEnvironment::currentZone(),
                 evaluateWhenReady(services.web)}),
      sessionShortcuts({services.defaults, services.processes, services.shortcutsTool}),
      spotlightIndex({services.defaults, services.clock, searchIndex, WidgetEnvironment::currentZone(),
                      icu::Locale::getDefault()}),
      widgetFeed({services.clock, widgets, services.support, WidgetEnvironment::currentZone()}),
      tickInbox({services.defaults, services.clock, widgets, services.support,
                 WidgetTickInbox::Page{
                     .waitUntilReady = [&web = services.web](double seconds) { return web.waitUntilReady(seconds); },
                     .snapshot = [&web = services.web] { return web.snapshot.get(); },
                     .evaluate = evaluateWhenReady(services.web),
                 },
                 services.log}),
      studyFocus(StudyFocus::Page{
          .waitUntilReady = [&web = services.web](double seconds) { return web.waitUntilReady(seconds); },
          .call = [&web = services.web](
                      std::string body) { return web.askIfReady(std::move(body), {}, WebController::Needs::anyPage); },
          .evaluate = evaluateWhenReady(services.web),
          .startNextSession = services.startNextSession,
      }),
      support_(services.support) {
    searchIndex.restore(SearchIndexFile::load(support_, since1970::seconds(services.clock.now()), services.log));
}

void SnapshotFeatures::prepareTicks() {
    WidgetTicks(support_).prepare();
}

}  // namespace talvor
