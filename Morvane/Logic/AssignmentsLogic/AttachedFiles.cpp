/*
 * Formats file sizes, recognises HTML by name, content type or leading content, and words the
 * footer that sums up attached files. The regular expressions are function-local statics, compiled
 * on first use and shared by later calls. The footer sends its byte total through the same size
 * formatter as single rows, and that formatter relies on the rounding in toFixed for megabytes.
 */
#include "Morvane/Logic/AssignmentsLogic/AttachedFiles.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "Morvane/ICUSupport.h"
#include "Morvane/JSON/JSNumber.h"
#include "Morvane/JSON/Text.h"

namespace morvane::AssignmentsLogic {
namespace {

// Each pattern is named by its own text where a failure reports it.
std::unique_ptr<icu::RegexPattern> compile(const char* pattern, std::uint32_t flags) {
    return icusupport::compiledPattern(icu::UnicodeString::fromUTF8(pattern), flags, pattern);
}

const icu::RegexPattern& xmlDeclaration() {
    static const auto pattern = compile("^<\\?xml", UREGEX_CASE_INSENSITIVE);
    return *pattern;
}

// Consulted only after xmlDeclaration has matched, because the bare word alone would also match
// ordinary text.
const icu::RegexPattern& htmlMention() {
    static const auto pattern = compile("<html|xhtml", UREGEX_CASE_INSENSITIVE);
    return *pattern;
}

}  // namespace

const icu::RegexPattern& htmlExt() {
    static const auto pattern = compile("\\.(x?html?|xht|shtml|mht|mhtml)$", UREGEX_CASE_INSENSITIVE);
    return *pattern;
}

// The closing word boundary lets parameters follow, as in "text/html; charset=utf-8", but rejects
// "text/htmlx".
const icu::RegexPattern& htmlType() {
    static const auto pattern =
        compile("^(text/html|application/xhtml\\+xml|multipart/related|message/rfc822)\\b", UREGEX_CASE_INSENSITIVE);
    return *pattern;
}

// The character after the tag name is part of the match, so "<b>" counts while "<button>" is not
// taken for "<b". Content cut off right after a tag name does not match.
const icu::RegexPattern& htmlHead() {
    static const auto pattern = compile(
        "^<(!doctype\\s+html|html|head|body|script|iframe|title|style|meta|h1|div|font|table|a|b|br|p)[\\s>/]|^<!--",
        UREGEX_CASE_INSENSITIVE);
    return *pattern;
}

// The unit is chosen before rounding, so 1048575 bytes read "1024 KB", and 10485759 still gets one
// decimal and reads "10.0 MB".
std::string fmtBytes(double bytes) {
    if (!std::isfinite(bytes) || bytes <= 0) return "";
    if (bytes < 1024) return jsNumberString(bytes) + " B";
    if (bytes < 1048576) return jsNumberString(JS::round(bytes / 1024)) + " KB";
    return toFixed(bytes / 1048576, bytes < 10485760 ? 1 : 0) + " MB";
}

// The kind is checked before converting, so a numeric text such as "2048" gives "" instead of
// being read as a number.
std::string fmtBytes(JS::Operand size) {
    const JSONValue* value = size.get();
    if (!value || value->kind() != JSONValue::Kind::number) return "";
    return fmtBytes(JS::toNumber(size));
}

std::string toFixed(double number, std::int64_t places) {
    // Outside the domain the views use it for, the ECMAScript method answers.
    if (!std::isfinite(number) || number < 0) return JSNumber::toFixed(number, places);
    const double p = std::pow(10.0, static_cast<double>(places));
    // Adding the largest double below 0.5, not 0.5 itself, keeps 0.49999999999999994 at 0 while an
    // exact 0.5 still reaches 1. For (2.05, 1) the product is 20.5, the sum rounds to 21, and the
    // text is "2.1".
    const double scaled = std::trunc(number * p + std::copysign(0.49999999999999994, number));
    if (places == 0 || !std::isfinite(scaled)) return jsNumberString(scaled);
    const double integer = std::trunc(scaled / p);
    const std::string fraction = jsNumberString(std::fabs(scaled - p * integer));
    const std::size_t width = static_cast<std::size_t>(std::min<std::int64_t>(places, 400));
    // The fraction is printed as an integer, so its leading zeros must be put back: 1.05 to two
    // places scales to 105, splits into 1 and 5, and needs "05".
    const std::string zeros = fraction.size() < width ? std::string(width - fraction.size(), '0') : "";
    return jsNumberString(integer) + "." + zeros + fraction;
}

bool isHTMLFile(std::string_view name, std::string_view type, std::string_view head) {
    if (icusupport::finds(htmlExt(), icusupport::unicodeString(name))) return true;
    if (icusupport::finds(htmlType(), icusupport::unicodeString(type))) return true;
    std::string_view rest = head;
    // The head patterns are anchored at the start, so the byte-order mark and white space must go
    // before they run.
    if (rest.starts_with("\xEF\xBB\xBF")) rest.remove_prefix(3);
    // trim also drops trailing white space, which none of the patterns reads.
    const icu::UnicodeString start = icusupport::unicodeString(JS::trim(rest));
    if (icusupport::finds(htmlHead(), start)) return true;
    // An XML declaration alone is not enough, so other XML content is not reported as HTML unless
    // it mentions html somewhere in `head`.
    if (icusupport::finds(xmlDeclaration(), start)) return icusupport::finds(htmlMention(), start);
    return false;
}

std::string filesFooter(const JSONValue::Array& rows, const std::function<bool(const std::string&)>& onDevice) {
    std::int64_t here = 0;
    std::int64_t elsewhere = 0;
    double bytes = 0;
    for (const JSONValue& row : rows) {
        // Rows without a file id, such as plain links, count neither as here nor as elsewhere.
        if (!row.isObject() || !JS::truthy(row["fileId"])) continue;
        if (onDevice(JS::toString(row["fileId"]))) {
            ++here;
            // A file whose size is not a number is still counted, but adds nothing to the total.
            if (const auto size = row["size"]; size && size->numberValue()) bytes += *size->numberValue();
        } else {
            ++elsewhere;
        }
    }
    std::string footer;
    const auto add = [&footer](const std::string& sentence) { footer += (footer.empty() ? "" : " ") + sentence; };
    if (here > 0)
        add(std::to_string(here) + (here == 1 ? " file" : " files") + " on this device, " + fmtBytes(bytes) + ".");
    if (elsewhere > 0) {
        add(std::to_string(elsewhere) + (elsewhere == 1 ? " file was" : " files were") +
            " added elsewhere. Open one to attach it here too.");
    }
    if (here > 0 && elsewhere == 0) add("Files stay on the device that added them.");
    return footer;
}

}  // namespace morvane::AssignmentsLogic
