#include "App/Features/Search/SearchFeatures.h"

#include <unicode/locid.h>

#include "App/Features/Search/SearchIndexFile.h"
#include "Widget/WidgetTimeline.h"

namespace talvor {

SearchFeatures::SearchFeatures(Services services)
    : searchIndex([support = services.support](const MemorySearchIndex::Items& items) {
          SearchIndexFile::save(support, items);
      }),
      spotlightIndex({services.defaults, services.clock, searchIndex, WidgetEnvironment::currentZone(),
                      icu::Locale::getDefault()}) {
    searchIndex.restore(
        SearchIndexFile::load(services.support, since1970::seconds(services.clock.now()), services.log));
}

}  // namespace talvor
