#include "App/Features/QuickAdd/QuickAddTexts.h"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include <unicode/datefmt.h>
#include <unicode/dtptngen.h>
#include <unicode/smpdtfmt.h>

#include "App/Services/PlannerSnapshot.h"
#include "Morvane/Model/RecordReading.h"

namespace talvor {
namespace {

std::string utf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

std::optional<double> dueMillis(const QuickAddPreview& preview, const icu::TimeZone& zone) {
    if (!preview.dueDate) return std::nullopt;
    const auto due = PlannerSnapshot::parseDue(*preview.dueDate, zone);
    if (!due) return std::nullopt;
    return static_cast<double>(std::chrono::duration_cast<std::chrono::milliseconds>(due->time_since_epoch()).count());
}

std::string formatSkeleton(double at, const char* skeleton, const icu::TimeZone& zone, const icu::Locale& locale) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(locale, status));
    if (U_FAILURE(status)) return "";
    const icu::UnicodeString pattern = generator->getBestPattern(skeleton, status);
    icu::SimpleDateFormat format(pattern, locale, status);
    if (U_FAILURE(status)) return "";
    format.setTimeZone(zone);
    icu::UnicodeString text;
    format.format(at, text);
    return utf8(text);
}

std::string shortTime(double at, const icu::TimeZone& zone, const icu::Locale& locale) {
    std::unique_ptr<icu::DateFormat> format(icu::DateFormat::createTimeInstance(icu::DateFormat::kShort, locale));
    if (!format) return "";
    format->setTimeZone(zone);
    icu::UnicodeString text;
    format->format(at, text);
    return utf8(text);
}

}  // namespace

std::optional<std::string> QuickAddTexts::durationText(const QuickAddPreview& preview) {
    if (!preview.estMinutes || !(*preview.estMinutes > 0)) return std::nullopt;
    const std::optional<std::int64_t> whole = morvane::record::wholeNumber(*preview.estMinutes);
    if (!whole) return std::nullopt;
    const std::int64_t minutes = *whole;
    if (*preview.estMinutes < 60) return std::to_string(minutes) + "m";
    const std::int64_t hours = minutes / 60, rest = minutes - 60 * hours;
    std::string text = std::to_string(hours) + "h";
    if (rest > 0) text += " " + std::to_string(rest) + "m";
    return text;
}

std::optional<std::string> QuickAddTexts::dueText(const QuickAddPreview& preview) const {
    const std::optional<double> at = dueMillis(preview, zone);
    if (!at) return std::nullopt;
    std::string day = formatSkeleton(*at, "EEEMMMd", zone, locale);
    const std::string& due = *preview.dueDate;
    const std::string time = due.size() >= 16 ? due.substr(11, 5) : "";
    if (time.empty() || time == "23:59") return day;
    return day + ", " + shortTime(*at, zone, locale);
}

std::string QuickAddTexts::summary(const QuickAddPreview& preview) const {
    if (!preview.ok) return preview.error ? std::string(*preview.error) : "Couldn\u2019t read that";
    std::vector<std::string> parts;
    if (preview.className && !preview.className->empty()) parts.push_back("to " + *preview.className);
    if (const std::optional<double> at = dueMillis(preview, zone)) {
        std::string part = formatSkeleton(*at, "MMMd", zone, locale);
        if (preview.nextClass.value_or(false)) part += " (next class)";
        parts.push_back(std::move(part));
    }
    if (preview.type && *preview.type != std::string_view("assignment")) parts.push_back(*preview.type);
    if (preview.priority && *preview.priority != std::string_view("none"))
        parts.push_back(*preview.priority + " priority");
    if (auto duration = durationText(preview)) parts.push_back(std::move(*duration));
    std::string text = preview.title ? std::string(*preview.title) : "";
    for (const std::string& part : parts) text += " \u00b7 " + part;
    return text;
}

}  // namespace talvor
