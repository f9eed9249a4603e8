#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include <unicode/regex.h>

#include "Morvane/JSON/JS.h"
#include "Morvane/JSON/JSONValue.h"

// Files attached to assignments stay on the device that added them; the document lists
// them as resource rows with a "fileId" and a "size". Here: the size limit, the size text,
// the refusal of HTML files and the footer under the list.
namespace morvane::AssignmentsLogic {

// 25 MB.
inline constexpr double maxFileBytes = 26214400;

// Case-insensitive, compiled once: a name ending in an HTML extension, a content type of
// HTML or a web archive, and the first bytes of an HTML document or comment.
[[nodiscard]] const icu::RegexPattern& htmlExt();
[[nodiscard]] const icu::RegexPattern& htmlType();
[[nodiscard]] const icu::RegexPattern& htmlHead();

// "1023 B", "2 KB" (1536), "2.5 MB", "10 MB"; "" for 0, negatives, NaN and infinities.
[[nodiscard]] std::string fmtBytes(double bytes);
// The text of a "size" member when it is a number, else "".
[[nodiscard]] std::string fmtBytes(JS::Operand size);

// Decimals rounded half away from zero on the scaled product: (2.05, 1) -> "2.1", where
// Number.prototype.toFixed says "2.0". For finite numbers that are not negative; NaN,
// infinities and negatives get Number.prototype.toFixed's text.
[[nodiscard]] std::string toFixed(double number, std::int64_t places);

// By name, by content type, or by the start of the content (a byte-order mark and white
// space skipped; an XML declaration counts when it mentions html or xhtml).
[[nodiscard]] bool isHTMLFile(std::string_view name, std::string_view type, std::string_view head);

// "2 files on this device, 3 MB. Files stay on the device that added them."; "" without files.
[[nodiscard]] std::string filesFooter(const JSONValue::Array& rows,
                                      const std::function<bool(const std::string&)>& onDevice);

}  // namespace morvane::AssignmentsLogic
