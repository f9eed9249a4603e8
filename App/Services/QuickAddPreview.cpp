/*
 * Turns the quick-add parser's JSON answer into a preview: the text overload goes through
 * `decoding::fromJSON`, the object overload reads each key into the field of the same name.
 */
#include "App/Services/QuickAddPreview.h"

#include "Morvane/JSON/JSONParser.h"

namespace talvor {

QuickAddPreview QuickAddPreview::decode(const morvane::JSONObject& object) {
    using decoding::optional;
    QuickAddPreview preview;
    // A plain bool has no empty state to stand for a missing key, so this one is required. The
    // optionals below keep "not sent" apart from false or 0.
    decoding::required(object, "ok", preview.ok);
    optional(object, "error", preview.error);
    optional(object, "title", preview.title);
    optional(object, "className", preview.className);
    optional(object, "dueDate", preview.dueDate);
    optional(object, "nextClass", preview.nextClass);
    optional(object, "type", preview.type);
    optional(object, "priority", preview.priority);
    optional(object, "estMinutes", preview.estMinutes);
    optional(object, "hasClass", preview.hasClass);
    optional(object, "classId", preview.classId);
    optional(object, "classSource", preview.classSource);
    optional(object, "hasDate", preview.hasDate);
    optional(object, "effort", preview.effort);
    optional(object, "repeatLabel", preview.repeatLabel);
    optional(object, "linkCount", preview.linkCount);
    return preview;
}

std::optional<QuickAddPreview> QuickAddPreview::decode(std::string_view json) {
    return decoding::fromJSON<QuickAddPreview>(json);
}

}  // namespace talvor
