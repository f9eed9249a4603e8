#include "Shared/WidgetData.h"

namespace talvor {

WidgetData::Streak WidgetData::Streak::decode(const morvane::JSONObject& object) {
    using decoding::required;
    Streak streak;
    required(object, "count", streak.count);
    required(object, "best", streak.best);
    required(object, "lastDate", streak.lastDate);
    required(object, "hist", streak.hist);
    required(object, "freezeNext", streak.freezeNext);
    return streak;
}

}  // namespace talvor
